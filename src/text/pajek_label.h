// The label of a vertex line of a Pajek network file, as every network file
// of the programs writes it:
//
//   12 "UnivAmsterdam"      number, one blank, the name between double
//                           quotes
//
// Readers end a label at the next double quote, and some take a backslash
// as an escape, so that a name holding either would not read back as one
// label (networkx: "No closing quotation"; igraph: the label cut at the
// quote and stray quotes on the lines after). Inside the quotes a double
// quote is therefore written as a single quote and a backslash as a slash;
// every other byte as it is. networkx and igraph both read the result back
// as one label with those two replacements. The tables keep the name as it
// is; only the network files carry the mended form.
#ifndef AFFILNET_TEXT_PAJEK_LABEL_H_
#define AFFILNET_TEXT_PAJEK_LABEL_H_

#include <string>
#include <string_view>

namespace text {

// Appends `name` between double quotes, mended as above, to *line.
void AppendPajekLabel(std::string_view name, std::string* line);

}  // namespace text

#endif  // AFFILNET_TEXT_PAJEK_LABEL_H_
