// The report of a run, for a person (one self-contained HTML page, sortable
// and filterable, nothing fetched from the network) or for a script (JSON):
// every file with its fate and message, and the warnings.
#pragma once

#include <string>

#include "tree.h"

// Writes the report at `path`: HTML for ".html", JSON for ".json", under a
// temporary name then renamed. Returns "" or the problem.
std::string write_report(const Tree& tree, const std::string& path);

std::string report_json(const Tree& tree);
// `to_destination`: DST as seen from the page's folder, for the links to
// the previews ("" or ending in '/').
std::string report_html(const Tree& tree, const std::string& to_destination);
