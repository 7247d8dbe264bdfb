/*
 * Routes GDAL warnings on the current thread into a GdalMessages record. A GdalMessageRoute pushes
 * route_message with the record as its user data and pops it when destroyed, so nested routes must
 * end in reverse order. Each warning first loses a repeated file name. The first warning that
 * means lost cells is kept, and later ones of that kind are dropped. All other warnings are
 * printed unless quiet.
 */
#include "gdal_messages.h"

#include <cpl_conv.h>
#include <cpl_error.h>

#include <algorithm>
#include <cctype>

namespace hfimport {

namespace {

void route_message(CPLErr level, CPLErrorNum, const char* text) {
  // Only warnings are routed; errors are left to the result of the GDAL call that failed.
  if (level != CE_Warning || text == nullptr) return;
  auto* messages = static_cast<GdalMessages*>(CPLGetErrorHandlerUserData());
  if (messages == nullptr) return;
  try {
    std::string warning = without_file_name(messages->file, text);
    if (means_cells_lost(warning)) {
      if (messages->cells_lost.empty()) messages->cells_lost = warning;
    } else if (!messages->quiet) {
      std::fprintf(messages->err, "hfimport: %s: warning: %s\n", messages->file.c_str(),
                   warning.c_str());
    }
  } catch (...) {
    // No memory for the text: GDAL's call goes on, its result decides.
  }
}

}  // namespace

GdalMessageRoute::GdalMessageRoute(GdalMessages& messages) {
  CPLPushErrorHandlerEx(route_message, &messages);
}

GdalMessageRoute::~GdalMessageRoute() { CPLPopErrorHandler(); }

bool mentions_any(std::string_view message, std::initializer_list<const char*> phrases) {
  std::string lower(message);
  // Each char is cast to unsigned char first, since tolower on a negative char is undefined.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* phrase : phrases) {
    if (lower.find(phrase) != std::string::npos) return true;
  }
  return false;
}

bool means_cells_lost(std::string_view warning) {
  return mentions_any(warning, {"premature end", "corrupt", "truncat", "short read", "read error",
                                "error reading", "failed to read", "cannot read", "unexpected end",
                                "incomplete", "missing data", "not enough data"});
}

void report_damage_as_errors() {
  if (CPLGetConfigOption("GDAL_ERROR_ON_LIBJPEG_WARNING", nullptr) == nullptr) {
    CPLSetConfigOption("GDAL_ERROR_ON_LIBJPEG_WARNING", "TRUE");
  }
}

}  // namespace hfimport
