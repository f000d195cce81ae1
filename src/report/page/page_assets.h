// The fixed parts of report.html: its style sheet and its scripts, and the
// Content-Security-Policy that lets exactly these run. The policy
// forbids every fetch (default-src 'none'), so the page cannot make a
// network request even if a name slipped past the escaping, and names
// each inline block by its SHA-256 hash, so that no other script runs.
//
// The hashes are base64 SHA-256 digests of kStyle and kScript byte for
// byte. tests/e2e/test_report_browser.py recomputes them, and a browser
// refuses a block whose hash is wrong; change a block, change its hash
// (tools/page_hashes.py rewrites them).
#ifndef AFFILNET_REPORT_PAGE_PAGE_ASSETS_H_
#define AFFILNET_REPORT_PAGE_PAGE_ASSETS_H_

#include <string_view>

namespace report {

extern const std::string_view kStyle;
extern const std::string_view kScript;
// The maps' script, a block of its own (svg_map.h).
extern const std::string_view kMapScript;
extern const std::string_view kStyleHash;      // "sha256-..."
extern const std::string_view kScriptHash;     // "sha256-..."
extern const std::string_view kMapScriptHash;  // "sha256-..."

}  // namespace report

#endif  // AFFILNET_REPORT_PAGE_PAGE_ASSETS_H_
