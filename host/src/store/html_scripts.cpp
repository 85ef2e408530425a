/*
 * Walks the HTML from '<' to '<', skipping comments and anything that is not a "<script" tag. Each
 * script start tag is read with quoted values honoured, and the body runs to the next "</script"
 * in any case. Bodies of tags with a src attribute are dropped. The returned views point into the
 * input, which must outlive them.
 */
#include "store/html_scripts.hpp"

namespace nuvo::store {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ci(std::string_view s, std::size_t at, std::string_view prefix) {
  // Also false when at lies past the end; the prefix must already be lowercase.
  if (at > s.size() || s.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower(s[at + i]) != prefix[i]) return false;
  return true;
}

// '/' counts as a separator, so "<script/>" and "<script/src=x>" are read as script tags.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/'; }

// Finds the end of a start tag beginning at `at` ('<'), honouring quoted attribute values,
// and reports whether it has a src attribute.
std::size_t scan_start_tag(std::string_view html, std::size_t at, bool& has_src) {
  has_src = false;
  std::size_t i = at + 7;  // past "<script"
  while (i < html.size()) {
    char c = html[i];
    if (c == '>') return i + 1;
    if (is_space(c)) {
      ++i;
      continue;
    }
    std::size_t name_start = i;
    while (i < html.size() && !is_space(html[i]) && html[i] != '>' && html[i] != '=') ++i;
    std::string_view name = html.substr(name_start, i - name_start);
    if (name.size() == 3 && starts_with_ci(name, 0, "src")) has_src = true;
    while (i < html.size() && is_space(html[i]) && html[i] != '/') ++i;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && is_space(html[i]) && html[i] != '/') ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        // A quoted value may hold '>' or spaces: in <script data-x="a>b">, the tag ends only at
        // the final '>'.
        std::size_t close = html.find(html[i], i + 1);
        if (close == std::string_view::npos) return std::string_view::npos;
        i = close + 1;
      } else {
        while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
      }
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::vector<std::string_view> inline_scripts(std::string_view html) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    if (html.compare(i, 4, "<!--") == 0) {
      std::size_t end = html.find("-->", i + 4);
      if (end == std::string_view::npos) break;
      i = end + 3;
      continue;
    }
    // "<scripts" and a "<script" at the very end of the input are not taken as script tags.
    if (!starts_with_ci(html, i, "<script") || i + 7 >= html.size() || !(is_space(html[i + 7]) || html[i + 7] == '>')) {
      ++i;
      continue;
    }
    bool has_src = false;
    std::size_t body = scan_start_tag(html, i, has_src);
    // An unclosed quote stops the whole scan; the scripts found so far are still returned.
    if (body == std::string_view::npos) break;
    // Script text ends at the first "</script", whatever its case.
    std::size_t end = body;
    while ((end = html.find('<', end)) != std::string_view::npos && !starts_with_ci(html, end, "</script")) ++end;
    if (end == std::string_view::npos) break;
    if (!has_src) out.push_back(html.substr(body, end - body));
    // Skips past "</script"; the rest of the end tag is scanned like any other text.
    i = end + 8;
  }
  return out;
}

}  // namespace nuvo::store
