/*
 * Builds the run's report from the finished tree, either as JSON or as one HTML page whose inline
 * script sorts and filters the file table. `write_report` picks the format from the path's ending
 * and, for HTML, first works out the way from the page's folder to DST so that preview links
 * resolve from where the page is saved. Both formats take their totals from `count_fates` and list
 * files and warnings in the tree's own order. Every name and message passes through `json_text` or
 * `html_text` before it enters the text, and preview links also pass through `url_path`.
 */
#include "report.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <filesystem>

#include "output_file.h"
#include "summary.h"

namespace fs = std::filesystem;

namespace {

std::string json_text(const std::string& text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          quoted += escape;
        } else {
          quoted += static_cast<char>(c);
        }
    }
  }
  return quoted + "\"";
}

// Escapes the five characters that are special in HTML text and in double- or single-quoted
// attribute values.
std::string html_text(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// A link's target, relative to the page: each byte outside the plain ones
// percent-encoded.
std::string url_path(const std::string& path) {
  std::string url;
  for (unsigned char c : path) {
    // The bytes kept as they are include '/', so the path keeps its folder steps. "a b.png" gives
    // "a%20b.png".
    if (std::isalnum(c) || std::strchr("/._-~", c) != nullptr) {
      url += static_cast<char>(c);
    } else {
      // Three characters of "%XX" plus the terminator.
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      url += escape;
    }
  }
  return url;
}

const char* kind_of(const TreeFile& file) { return file.is_scene ? "scene" : "file"; }

// The row classes styled here, "failed" and "flattened", are fate names, which `report_html`
// writes as each row's class.
constexpr const char* kPageHead = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>treelift report</title>
<style>
body{font:14px sans-serif;margin:1em}table{border-collapse:collapse}
th,td{border:1px solid #ccc;padding:2px 6px;text-align:left;vertical-align:top}
th{cursor:pointer;background:#eee}tr.failed td{background:#fdd}
tr.flattened td{background:#ffd}#filter{width:24em}
</style></head><body>
)";

// The script runs at the page's end, after the table and the controls it looks up exist. A sort in
// the fragment is direction times (column + 1), so the fate column sorted descending is -3. A
// click on the column already sorted ascending turns it descending; any other click sorts
// ascending. `data-ready` is set only after the saved view has been applied.
constexpr const char* kPageScript = R"(<script>
// Sorting by a column on a click, filtering by the text typed and the fate
// chosen. The view is kept in the address's fragment (#sort=3&fate=failed&
// filter=text; a negative sort is descending), so a link opens it again.
const body = document.querySelector('#files tbody');
const text = document.getElementById('filter');
const fate = document.getElementById('fate');
let order = [0, 0];  // column, direction (0: as written)
function remember() {
  const view = new URLSearchParams();
  if (order[1] !== 0) view.set('sort', String(order[1] * (order[0] + 1)));
  if (fate.value !== '') view.set('fate', fate.value);
  if (text.value !== '') view.set('filter', text.value);
  history.replaceState(null, '', '#' + view.toString());
}
function sort(column, direction) {
  order = [column, direction];
  const rows = Array.from(body.rows);
  rows.sort((a, b) => direction * a.cells[column].textContent.localeCompare(
      b.cells[column].textContent, undefined, {numeric: true}));
  rows.forEach(row => body.appendChild(row));
}
function filter() {
  const wanted = text.value.toLowerCase();
  for (const row of body.rows) {
    const shown = row.textContent.toLowerCase().includes(wanted) &&
                  (fate.value === '' || row.dataset.fate === fate.value);
    row.style.display = shown ? '' : 'none';
  }
}
document.querySelectorAll('#files th').forEach((th, column) => th.addEventListener('click', () => {
  sort(column, order[0] === column && order[1] === 1 ? -1 : 1);
  remember();
}));
text.addEventListener('input', () => { filter(); remember(); });
fate.addEventListener('change', () => { filter(); remember(); });
const view = new URLSearchParams(location.hash.slice(1));
const by = parseInt(view.get('sort') || '0', 10);
if (by !== 0 && Math.abs(by) <= body.rows[0]?.cells.length) sort(Math.abs(by) - 1, Math.sign(by));
fate.value = view.get('fate') || '';
text.value = view.get('filter') || '';
filter();
document.body.dataset.ready = 'yes';
</script>
)";

// Leaves `problem` untouched on success, so the caller can test it for emptiness.
bool write_whole(const std::string& path, const std::string& text, std::string& problem) {
  int error = write_whole_file(path, text);
  if (error != 0) problem = "cannot write the report " + path + ": " + std::strerror(error);
  return error == 0;
}

}  // namespace

// The files go out in the tree's order. `separator` puts the newline first and commas only between
// items, so an empty list comes out as "[\n  ]".
std::string report_json(const Tree& tree) {
  Counts c = count_fates(tree);
  std::string json = "{\n  \"source\": " + json_text(tree.source) +
                     ",\n  \"destination\": " + json_text(tree.destination) + ",\n";
  json += "  \"counts\": {\"lifted\": " + std::to_string(c.lifted) +
          ", \"flattened\": " + std::to_string(c.flattened) +
          ", \"unchanged\": " + std::to_string(c.unchanged) +
          ", \"copied\": " + std::to_string(c.copied) +
          ", \"linked\": " + std::to_string(c.linked) +
          ", \"failed\": " + std::to_string(c.failed) +
          ", \"not done\": " + std::to_string(c.pending) + "},\n  \"files\": [";
  const char* separator = "\n";
  for (const TreeFile& file : tree.files) {
    json += separator;
    separator = ",\n";
    json += "    {\"path\": " + json_text(file.rel) + ", \"kind\": \"" + kind_of(file) +
            "\", \"fate\": \"" + fate_name(file.fate) +
            "\", \"message\": " + json_text(file.message);
    // The key is left out when there is no preview, rather than written as an empty string.
    if (!file.preview.empty()) json += ", \"preview\": " + json_text(file.preview);
    json += "}";
  }
  json += "\n  ],\n  \"warnings\": [";
  separator = "\n";
  for (const Warning& w : tree.warnings) {
    json += separator;
    separator = ",\n";
    json += "    {\"path\": " + json_text(w.file) + ", \"message\": " + json_text(w.text) + "}";
  }
  json += "\n  ]\n}\n";
  return json;
}

// The headline merges totals: flattened files count within "lifted" and linked files within
// "copied". The table still shows each fate apart.
std::string report_html(const Tree& tree, const std::string& to_destination) {
  Counts c = count_fates(tree);
  std::string page = kPageHead;
  page += "<h1>treelift: " + html_text(tree.source) + " &rarr; " + html_text(tree.destination) +
          "</h1>\n<p>lifted " + std::to_string(c.lifted + c.flattened) + " (" +
          std::to_string(c.flattened) + " from the preprocessor's output), unchanged " +
          std::to_string(c.unchanged) + ", copied " + std::to_string(c.copied + c.linked) +
          ", failed " + std::to_string(c.failed);
  if (c.pending > 0) page += ", not done " + std::to_string(c.pending);
  page +=
      "</p>\n<p><input id=\"filter\" placeholder=\"filter by any text\"> <select id=\"fate\">"
      "<option value=\"\">every fate</option>";
  // The option text is the fate name and acts as the option's value, so it matches the `data-fate`
  // the filter compares against.
  for (Fate fate : {Fate::lifted, Fate::flattened, Fate::unchanged, Fate::copied, Fate::linked,
                    Fate::failed, Fate::pending}) {
    page += std::string("<option>") + fate_name(fate) + "</option>";
  }
  page +=
      "</select></p>\n<table id=\"files\"><thead><tr><th>file</th><th>kind</th><th>fate</th>"
      "<th>message</th><th>preview</th></tr></thead><tbody>\n";
  for (const TreeFile& file : tree.files) {
    std::string fate = fate_name(file.fate);
    // The fate name serves three roles: the CSS class, the `data-fate` the script filters on, and
    // the visible cell.
    page += "<tr class=\"" + fate + "\" data-fate=\"" + fate + "\"><td>" + html_text(file.rel) +
            "</td><td>" + kind_of(file) + "</td><td>" + fate + "</td><td>" +
            html_text(file.message) + "</td><td>";
    if (!file.preview.empty()) {
      // The preview path is joined to the way to DST, percent-encoded for the URL, then
      // HTML-escaped for the attribute.
      page += "<a href=\"" + html_text(url_path(to_destination + file.preview)) + "\">preview</a>";
    }
    page += "</td></tr>\n";
  }
  page += "</tbody></table>\n<h2>warnings</h2>\n<ul>\n";
  for (const Warning& w : tree.warnings) {
    page += "<li>" + html_text(w.file) + ", " + html_text(w.text) + "</li>\n";
  }
  // Gives the list one item when there are no warnings, instead of leaving it empty.
  if (tree.warnings.empty()) page += "<li>none</li>\n";
  page += "</ul>\n";
  page += kPageScript;
  page += "</body></html>\n";
  return page;
}

// With the page at /out/r.html and DST at /out/dst, `to_destination` is "dst/". With both in /out,
// lexically_relative gives ".", which becomes "". This keeps the "" or trailing-'/' form that
// `report_html` expects.
std::string write_report(const Tree& tree, const std::string& path) {
  std::error_code error;
  fs::path page_folder = fs::absolute(path, error).parent_path().lexically_normal();
  fs::path destination = fs::absolute(tree.destination, error).lexically_normal();
  std::string to_destination = destination.lexically_relative(page_folder).generic_string();
  if (to_destination == ".") to_destination.clear();
  if (!to_destination.empty() && !to_destination.ends_with("/")) to_destination += "/";
  // Only a ".json" ending selects JSON; any other path, not just ".html", gets the HTML page.
  std::string text =
      path.ends_with(".json") ? report_json(tree) : report_html(tree, to_destination);
  std::string problem;
  write_whole(path, text, problem);
  return problem;
}
