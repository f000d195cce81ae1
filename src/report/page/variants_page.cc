/*
 * Builds the table of possible name variants and holds the script that turns its ticked rows into
 * a thesaurus file. AppendVariantsSection writes the explanation, then one table row per candidate
 * with a tick box that carries the row's index. In the browser the script uses that index to fetch
 * the names from the page's JSON data, not from the table cells, whose text may be a placeholder.
 * The script and its hash are constants that have to change together.
 */
#include "report/page/variants_page.h"

#include <cstdio>
#include <vector>

#include "report/base/html_text.h"
#include "report/names/variants.h"

namespace report {
namespace {

// The * in the format takes the precision from the argument: 1.234 with 2 decimals gives "1.23".
std::string Decimals(double value, int decimals) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

std::string Joined(const std::vector<std::string_view>& parts,
                   std::string_view separator) {
  std::string out;
  for (std::string_view part : parts) {
    // The separator goes in before each part once there is some output, so none stands at the end,
    // and an empty list gives an empty string.
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

// The text goes through AppendHtml because names come from the input data and may hold characters
// with a meaning in HTML. The class name is written as it is, so pass literals for it.
void Cell(std::string_view cls, std::string_view text, std::string* out) {
  *out += cls.empty() ? "<td>" : "<td class=\"" + std::string(cls) + "\">";
  AppendHtml(text, out);
  *out += "</td>";
}

}  // namespace

void AppendVariantsSection(const Figures& f, std::string* out) {
  *out +=
      "<p class=\"note\">Names that may be variants of one institution, "
      "most confident first, each with the name to merge it into (the "
      "fuller name, else the one with more addresses). Names of one "
      "country are compared, as often as merging the likely ones finds "
      "more; chains end at their last name. The evidence: how alike the "
      "names are and why (1: alike in every word), the cities of the "
      "addresses (the same city for, other cities against), the "
      "organisations Web of Science gave the records of each (C3: the same "
      "for, none in common against), and the full "
      "author names that the addresses of both give (rare names weigh "
      "more; an author who gives both in one record counts against unless "
      "in one city). Confidence: name likeness + 1 &#8722; "
      "2<sup>&#8722;author weight</sup>. Rows of confidence ";
  *out += Decimals(kTickConfidence, 2);
  *out +=
      " or more are ticked. variants.txt holds every row; the button "
      "writes the ticked ones as a thesaurus for --thesaurus.</p>";
  // Without candidates there is no button either; the script looks for the button first and stops
  // when it is missing.
  if (f.variants.empty()) {
    *out += "<p class=\"note\">No possible variants found.</p>";
    return;
  }
  // The heading appears only when the table is shorter than the full list. The size is cast to the
  // signed type of the total, so the comparison does not mix signed and unsigned.
  if (f.variants_total > static_cast<std::int64_t>(f.variants.size())) {
    *out += "<h3>The first " + std::to_string(f.variants.size()) + " of " +
            std::to_string(f.variants_total) +
            " (all are in variants.txt)</h3>";
  }
  *out +=
      "<p><button type=\"button\" id=\"thesaurus-download\">Download "
      "thesaurus</button> <span id=\"thesaurus-count\" "
      "class=\"note\"></span></p>";
  *out +=
      "<table id=\"variants-table\"><thead><tr><th>Merge</th><th "
      "class=\"n\">#</th><th>Name</th><th class=\"n\">Addresses</th><th>"
      "Replace by</th><th class=\"n\">Addresses</th><th>Country</th><th "
      "class=\"n\">Confidence</th><th>Cities</th><th>C3 organisations</th>"
      "<th>Names alike</th><th>"
      "Shared authors</th></tr></thead><tbody>";
  // Counts from 0 for the data-row attribute, which indexes "variants" in the JSON. The number
  // shown to people is one higher, so the first row has data-row 0 and shows 1.
  std::size_t row = 0;
  for (const VariantRow& v : f.variants) {
    *out +=
        "<tr><td><input type=\"checkbox\" class=\"variant-tick\" "
        "data-row=\"" +
        std::to_string(row) + "\"";
    // Compares the unrounded confidence, so a value just under the limit stays unticked even if
    // its two printed decimals equal the limit.
    if (v.confidence >= kTickConfidence) *out += " checked";
    *out += "></td>";
    // The increment has to come after data-row was written above, or each box would point at the
    // row after its own.
    Cell("n", std::to_string(++row), out);
    // The placeholder for an empty name is for the table alone; the JSON keeps the empty name, and
    // that is what the thesaurus takes.
    Cell("name", v.variant_name.empty() ? "(no name)" : v.variant_name, out);
    Cell("n", std::to_string(v.variant_addresses), out);
    Cell("name", v.target_name.empty() ? "(no name)" : v.target_name, out);
    Cell("n", std::to_string(v.target_addresses), out);
    Cell("", v.country.empty() ? "(none)" : v.country, out);
    Cell("n", Decimals(v.confidence, 2), out);
    Cell("", v.cities, out);
    Cell("", v.c3, out);
    // A similarity of 0.9 with the evidence "acronym" reads "0.90: acronym"; without evidence the
    // number stands alone.
    std::string alike = Decimals(v.similarity, 2);
    if (!v.evidence.empty()) alike += ": " + Joined(v.evidence, ", ");
    Cell("", alike, out);
    std::string authors = std::to_string(v.shared_authors);
    if (v.shared_authors > 0) {
      // Joined takes views, so the names are viewed here and not copied; they have to outlive the
      // vector, as those of v do. The semicolon keeps names that contain a comma apart.
      std::vector<std::string_view> names(v.authors.begin(), v.authors.end());
      authors += ", weight " + Decimals(v.author_weight, 2) + ": " +
                 Joined(names, "; ");
      // The count can exceed the names held. With 5 shared authors, 3 of them listed and a weight
      // of 1.5, the cell reads "5, weight 1.50: A; B; C; ...".
      if (v.shared_authors > static_cast<std::int64_t>(names.size())) {
        authors += "; ...";
      }
    }
    Cell("", authors, out);
    *out += "</tr>";
  }
  *out += "</tbody></table>";
}

// Looks up the button, the boxes and the data block as soon as it runs, so it has to stand after
// them in the page. Each click builds the file anew from the boxes ticked at that moment: a header
// line, then name, tab and replacement for each. The object URL is released only after a minute,
// to give the browser time to start the download. The last call of show fills in the count before
// any box is changed.
const std::string_view kVariantsScript = R"js((function () {
  'use strict';
  var button = document.getElementById('thesaurus-download');
  if (!button) return;
  var data = JSON.parse(document.getElementById('affilnet-data').textContent);
  var boxes = document.querySelectorAll('input.variant-tick');
  var count = document.getElementById('thesaurus-count');
  function thesaurus() {
    var lines = ['label\treplace by'];
    for (var i = 0; i < boxes.length; i++) {
      if (!boxes[i].checked) continue;
      var v = data.variants[Number(boxes[i].getAttribute('data-row'))];
      lines.push(v.name + '\t' + v.target_name);
    }
    return lines.join('\n') + '\n';
  }
  function show() {
    var ticked = 0;
    for (var i = 0; i < boxes.length; i++) if (boxes[i].checked) ticked++;
    count.textContent = ticked + ' of ' + boxes.length + ' ticked';
  }
  for (var i = 0; i < boxes.length; i++) boxes[i].addEventListener('change', show);
  button.addEventListener('click', function () {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(
        new Blob([thesaurus()], { type: 'text/plain;charset=utf-8' }));
    link.download = 'thesaurus.txt';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
  });
  show();
})();)js";

// A hash in a Content-Security-Policy covers the exact bytes between the script tags. Any edit to
// the text above, even of a space or line break, needs a new SHA-256 in base64 here, and the page
// must embed the script without adding anything around it; otherwise the browser refuses to run
// it.
const std::string_view kVariantsScriptHash =
    "sha256-sbj5RU2WamJq4qUaH9pBZ/Ly7KF1IUvyJ52Q4H30isI=";

}  // namespace report
