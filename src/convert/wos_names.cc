/*
 * Rewrites organisation names, countries and whole affiliation lines in the short spelling of the
 * export. AffiliationToAddress cuts a line into fields at the commas, takes the country off the
 * end, puts the field chosen by OrganisationField first and, unless told to keep the wording,
 * passes the fields through WosStyleName. WosCountry handles a country alone and also takes
 * two-letter codes. The word and country tables become hash maps on first use and do not change
 * afterwards, so no set-up call is needed. AddressCache::Get keeps finished addresses by
 * affiliation text, up to a limit.
 */
#include "convert/wos_names.h"

#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "convert/latin_fold.h"
#include "convert/organisation.h"

namespace convert {
namespace {

// One row of the word table. Rows match whole words only, so each inflected form ("science",
// "sciences") needs a row of its own.
struct Abbreviation {
  // WosStyleName looks words up after LatinFold and Lower, so a row with a capital or an accent
  // here would never be found.
  const char* full;  // folded to plain letters, lower case
  // Goes into the name exactly as it stands, whatever the case of the source word: "UNIVERSITY"
  // and "university" both give "Univ".
  const char* written;
};

// The words the export abbreviates in organisation names, as it writes
// them. Derived from the export itself by tools/wos_abbreviations.py: a
// modern record gives each organisation's full name on its C3 line beside
// the abbreviated first field of its C1 address, and aligning the two word
// by word over the records of ../shared/data/wos and ../shared/data/wos-tab
// (5,162 names aligned) gives these pairs. A row is kept where the export
// writes the word that way in most of its occurrences; the figure after it
// is "times written so / times seen". Two rows ("variant spelling") write
// a mined word in another language's spelling.
constexpr Abbreviation kAbbreviations[] = {
    {"academic", "Acad"},                     // 1/1
    {"academies", "Acad"},                    // 1/1
    {"academy", "Acad"},                      // 113/113
    {"aeronautics", "Aeronaut"},              // 1/1
    {"aerospace", "Aerosp"},                  // 2/2
    {"agricultural", "Agr"},                  // 44/44
    {"agriculture", "Agr"},                   // 7/7
    {"agroecology", "Agroecol"},              // 1/1
    {"agroparistech", "Ars"},                 // 5/5
    {"agropecuaria", "Agr"},                  // 1/1
    {"american", "Amer"},                     // 3/3
    {"analysis", "Anal"},                     // 6/6
    {"animal", "Anim"},                       // 1/1
    {"applied", "Appl"},                      // 4/4
    {"aquatic", "Aquat"},                     // 1/1
    {"astronautics", "Astronaut"},            // 1/1
    {"biodiversity", "Biodivers"},            // 13/13
    {"bioinformatics", "Bioinformat"},        // 4/4
    {"bioversity", "Biovers"},                // 2/2
    {"botanic", "Bot"},                       // 3/3
    {"botanical", "Bot"},                     // 1/1
    {"botany", "Bot"},                        // 1/1
    {"california", "Calif"},                  // 239/239
    {"cancer", "Canc"},                       // 3/3
    {"catalunya", "Cataluna"},                // 15/15
    {"center", "Ctr"},                        // 21/21
    {"central", "Cent"},                      // 9/9
    {"centre", "Ctr"},                        // 1/1
    {"centro", "Ctr"},                        // variant spelling
    {"chemical", "Chem"},                     // 1/1
    {"college", "Coll"},                      // 87/87
    {"communication", "Commun"},              // 2/2
    {"communications", "Commun"},             // 3/3
    {"company", "Co"},                        // 7/7
    {"computer", "Comp"},                     // 3/3
    {"conservation", "Conservat"},            // 10/10
    {"corporation", "Corp"},                  // 5/5
    {"county", "Cty"},                        // 4/4
    {"department", "Dept"},                   // 1/1
    {"diseases", "Dis"},                      // 1/1
    {"district", "Dist"},                     // 1/1
    {"distrital", "Dist"},                    // 1/1
    {"division", "Div"},                      // 2/2
    {"east", "E"},                            // 15/26
    {"ecological", "Ecol"},                   // 5/5
    {"ecology", "Ecol"},                      // 2/2
    {"economics", "Econ"},                    // 3/3
    {"ecosystem", "Ecosyst"},                 // 1/1
    {"education", "Educ"},                    // 6/6
    {"electronic", "Elect"},                  // 2/2
    {"electronics", "Elect"},                 // 6/6
    {"engineering", "Engn"},                  // 14/14
    {"environment", "Environm"},              // 5/5
    {"environmental", "Environm"},            // 5/5
    {"federal", "Fed"},                       // 51/51
    {"federale", "Fed"},                      // 5/5
    {"fondazione", "Fdn"},                    // 6/6
    {"general", "Gen"},                       // 1/1
    {"geoscience", "Geosci"},                 // 1/1
    {"group", "Grp"},                         // 1/1
    {"health", "Hlth"},                       // 10/10
    {"hellenic", "Hellen"},                   // 1/1
    {"history", "Hist"},                      // 3/3
    {"hospital", "Hosp"},                     // 9/9
    {"incorporated", "Inc"},                  // 2/2
    {"industrial", "Ind"},                    // 1/1
    {"industries", "Ind"},                    // 1/1
    {"industry", "Ind"},                      // 2/2
    {"informatics", "Informat"},              // 3/3
    {"information", "Informat"},              // 4/4
    {"innovation", "Innovat"},                // 1/1
    {"innovative", "Innovat"},                // 1/1
    {"institute", "Inst"},                    // 165/165
    {"institution", "Inst"},                  // 8/8
    {"instituto", "Inst"},                    // 6/6
    {"international", "Int"},                 // 20/20
    {"island", "Isl"},                        // 3/3
    {"laboratories", "Labs"},                 // 1/1
    {"laboratory", "Lab"},                    // 36/36
    {"manufacturing", "Mfg"},                 // 5/5
    {"medical", "Med"},                       // 12/12
    {"medicine", "Med"},                      // 3/3
    {"memorial", "Mem"},                      // 3/3
    {"meteorological", "Meteorol"},           // 2/2
    {"military", "Mil"},                      // 1/1
    {"nacional", "Nacl"},                     // 25/25
    {"nasional", "Nas"},                      // 1/1
    {"national", "Natl"},                     // 161/161
    {"natural", "Nat"},                       // 15/15
    {"naturalis", "Nat"},                     // 3/3
    {"nature", "Nat"},                        // 10/17
    {"nautica", "Naut"},                      // 1/1
    {"neurodegenerative", "Neurodegenerat"},  // 1/1
    {"north", "N"},                           // 15/26
    {"northern", "No"},                       // 11/11
    {"oceanographic", "Oceanog"},             // 2/2
    {"oceanography", "Oceanog"},              // 3/3
    {"ornithology", "Ornithol"},              // 1/1
    {"park", "Pk"},                           // 1/1
    {"pennsylvania", "Penn"},                 // 23/23
    {"pharmacy", "Pharm"},                    // 1/1
    {"politecnica", "Politecn"},              // 22/22
    {"politecnico", "Politecn"},              // 6/6
    {"politehnica", "Politehn"},              // 1/1
    {"polytechnic", "Polytech"},              // 13/13
    {"polytechnical", "Polytech"},            // 4/4
    {"polytechnics", "Polytech"},             // 1/1
    {"polytechnique", "Polytech"},            // 7/7
    {"protection", "Protect"},                // 1/1
    {"provincial", "Prov"},                   // 1/1
    {"public", "Publ"},                       // 4/4
    {"publica", "Publ"},                      // 1/1
    {"research", "Res"},                      // 68/68
    {"saint", "St"},                          // 3/3
    {"school", "Sch"},                        // 6/6
    {"science", "Sci"},                       // 91/91
    {"sciences", "Sci"},                      // 164/164
    {"semiconductor", "Semicond"},            // 5/5
    {"service", "Serv"},                      // 3/3
    {"services", "Serv"},                     // 1/1
    {"society", "Soc"},                       // 11/11
    {"south", "S"},                           // 23/34
    {"station", "Stn"},                       // 1/1
    {"superior", "Super"},                    // 2/2
    {"synthesis", "Synth"},                   // 7/7
    {"systemes", "Syst"},                     // 1/1
    {"systems", "Syst"},                      // 1/1
    {"technical", "Tech"},                    // 55/55
    {"technische", "Tech"},                   // 7/7
    {"technological", "Technol"},             // 18/18
    {"technologies", "Technol"},              // 3/3
    {"technology", "Technol"},                // 288/289
    {"tecnico", "Tecn"},                      // 1/1
    {"tecnologia", "Tecnol"},                 // 1/1
    {"tecnologica", "Tecnol"},                // 1/1
    {"tecnologico", "Tecnol"},                // 2/2
    {"teknologi", "Teknol"},                  // 3/3
    {"telecommunications", "Telecommun"},     // 22/22
    {"tropical", "Trop"},                     // 18/18
    {"universidad", "Univ"},                  // 137/137
    {"universidade", "Univ"},                 // 118/118
    {"universita", "Univ"},                   // variant spelling
    {"universitas", "Univ"},                  // 5/5
    {"universitat", "Univ"},                  // 47/47
    {"universite", "Univ"},                   // 75/75
    {"universiteit", "Univ"},                 // 25/25
    {"universiti", "Univ"},                   // 22/22
    {"university", "Univ"},                   // 4046/4047
    {"veterans", "Vet"},                      // 1/1
    {"zoological", "Zool"},                   // 8/8
};

// Words the export leaves out of a name ("University of Florida" -> "Univ
// Florida"); the alignment above found "of" left out 2,603 times, "de" 273,
// "do" 44, "for" 25, "del" 15, "the" 9. A name's first word stays ("De
// Montfort").
constexpr const char* kLeftOut[] = {
    "of", "the", "for", "de",    "do",    "da",    "dos", "das", "del",
    "di", "du",  "des", "degli", "della", "delle", "at",  "fur",
};
// Articles, left out after a word that is: "Universidad de la Republica".
constexpr const char* kArticles[] = {"la", "le", "les", "las", "los", "el"};

// One row of the country table. Rows may share a code or a name; the lookup maps then keep the
// first, so the order of the rows matters.
struct Country {
  // In capitals, since WosCountry raises its input to capitals before the lookup.
  const char* code;     // ISO 3166-1 alpha-2
  // Several codes may share one spelling: CN, HK and MO all give "Peoples R China".
  const char* written;  // as the export writes it
  // Each name is compared as a whole, with its commas and inner blanks, and nothing is trimmed, so
  // there must be no blanks around the bars. Where a name is broken over two string literals, the
  // blank between the words has to stand inside one of them.
  const char* names;    // every name that means it, folded, lower case, "|"
};

// The countries: ISO 3166-1 names (from Debian's iso-codes) and the usual
// other names, each with the export's spelling ("USA", "Peoples R China",
// "UK" for the United Kingdom as a whole, "Turkiye", "U Arab Emirates").
// The nations of the United Kingdom keep their own names, as in the export.
constexpr Country kCountries[] = {
    {"AW", "Aruba", "aruba"},
    {"AF", "Afghanistan", "afghanistan|islamic republic of afghanistan"},
    {"AO", "Angola", "angola|republic of angola"},
    {"AI", "Anguilla", "anguilla"},
    {"AX", "Aland Islands", "aland islands"},
    {"AL", "Albania", "albania|republic of albania"},
    {"AD", "Andorra", "andorra|principality of andorra"},
    {"AE", "U Arab Emirates", "united arab emirates|uae|u arab emirates"},
    {"AR", "Argentina", "argentina|argentine republic"},
    {"AM", "Armenia", "armenia|republic of armenia"},
    {"AS", "American Samoa", "american samoa"},
    {"AQ", "Antarctica", "antarctica"},
    {"TF", "French Southern Territories", "french southern territories"},
    {"AG", "Antigua & Barbu", "antigua and barbuda|antigua & barbu"},
    {"AU", "Australia", "australia"},
    {"AT", "Austria", "austria|republic of austria"},
    {"AZ", "Azerbaijan", "azerbaijan|republic of azerbaijan"},
    {"BI", "Burundi", "burundi|republic of burundi"},
    {"BE", "Belgium", "belgium|kingdom of belgium"},
    {"BJ", "Benin", "benin|republic of benin"},
    {"BQ", "Bonaire", "bonaire, sint eustatius and saba|bonaire"},
    {"BF", "Burkina Faso", "burkina faso"},
    {"BD", "Bangladesh", "bangladesh|people's republic of bangladesh"},
    {"BG", "Bulgaria", "bulgaria|republic of bulgaria"},
    {"BH", "Bahrain", "bahrain|kingdom of bahrain"},
    {"BS", "Bahamas", "bahamas|commonwealth of the bahamas"},
    {"BA", "Bosnia & Herceg",
     "bosnia and herzegovina|republic of bosnia and herzegovina|bosnia & "
     "herceg"},
    {"BL", "St Barthelemy", "saint barthelemy|st barthelemy"},
    {"BY", "Belarus", "belarus|republic of belarus"},
    {"BZ", "Belize", "belize"},
    {"BM", "Bermuda", "bermuda"},
    {"BO", "Bolivia",
     "bolivia, plurinational state of|bolivia|plurinational state of bolivia"},
    {"BR", "Brazil", "brazil|federative republic of brazil"},
    {"BB", "Barbados", "barbados"},
    {"BN", "Brunei", "brunei darussalam|brunei"},
    {"BT", "Bhutan", "bhutan|kingdom of bhutan"},
    {"BV", "Bouvet Island", "bouvet island"},
    {"BW", "Botswana", "botswana|republic of botswana"},
    {"CF", "Cent Afr Republ", "central african republic|cent afr republ"},
    {"CA", "Canada", "canada"},
    {"CC", "Cocos (Keeling) Islands", "cocos (keeling) islands"},
    {"CH", "Switzerland", "switzerland|swiss confederation"},
    {"CL", "Chile", "chile|republic of chile"},
    {"CN", "Peoples R China",
     "china|people's republic of china|peoples r china"},
    {"CI", "Cote Ivoire",
     "cote d'ivoire|republic of cote d'ivoire|cote ivoire"},
    {"CM", "Cameroon", "cameroon|republic of cameroon"},
    {"CD", "Dem Rep Congo",
     "congo, the democratic republic of the|democratic republic congo|congo, "
     "democratic republic|dr congo|dem rep congo"},
    {"CG", "Congo", "congo|republic of the congo"},
    {"CK", "Cook Islands", "cook islands"},
    {"CO", "Colombia", "colombia|republic of colombia"},
    {"KM", "Comoros", "comoros|union of the comoros"},
    {"CV", "Cape Verde", "cabo verde|republic of cabo verde|cape verde"},
    {"CR", "Costa Rica", "costa rica|republic of costa rica"},
    {"CU", "Cuba", "cuba|republic of cuba"},
    {"CW", "Curacao", "curacao"},
    {"CX", "Christmas Island", "christmas island"},
    {"KY", "Cayman Islands", "cayman islands"},
    {"CY", "Cyprus", "cyprus|republic of cyprus"},
    {"CZ", "Czech Republic", "czechia|czech republic"},
    {"DE", "Germany", "germany|federal republic of germany"},
    {"DJ", "Djibouti", "djibouti|republic of djibouti"},
    {"DM", "Dominica", "dominica|commonwealth of dominica"},
    {"DK", "Denmark", "denmark|kingdom of denmark"},
    {"DO", "Dominican Rep", "dominican republic|dominican rep"},
    {"DZ", "Algeria", "algeria|people's democratic republic of algeria"},
    {"EC", "Ecuador", "ecuador|republic of ecuador"},
    {"EG", "Egypt", "egypt|arab republic of egypt"},
    {"ER", "Eritrea", "eritrea|the state of eritrea"},
    {"EH", "Western Sahara", "western sahara"},
    {"ES", "Spain", "spain|kingdom of spain"},
    {"EE", "Estonia", "estonia|republic of estonia"},
    {"ET", "Ethiopia", "ethiopia|federal democratic republic of ethiopia"},
    {"FI", "Finland", "finland|republic of finland"},
    {"FJ", "Fiji", "fiji|republic of fiji"},
    {"FK", "Falkland Island", "falkland islands (malvinas)|falkland island"},
    {"FR", "France", "france|french republic"},
    {"FO", "Faroe Islands", "faroe islands"},
    {"FM", "Micronesia",
     "micronesia, federated states of|federated states of "
     "micronesia|micronesia"},
    {"GA", "Gabon", "gabon|gabonese republic"},
    {"GB", "UK",
     "united kingdom|united kingdom of great britain and northern "
     "ireland|great britain|uk"},
    {"GE", "Georgia", "georgia"},
    {"GG", "Guernsey", "guernsey"},
    {"GH", "Ghana", "ghana|republic of ghana"},
    {"GI", "Gibraltar", "gibraltar"},
    {"GN", "Guinea", "guinea|republic of guinea"},
    {"GP", "Guadeloupe", "guadeloupe"},
    {"GM", "Gambia", "gambia|republic of the gambia"},
    {"GW", "Guinea Bissau",
     "guinea-bissau|republic of guinea-bissau|guinea bissau"},
    {"GQ", "Equatorial Guinea",
     "equatorial guinea|republic of equatorial guinea"},
    {"GR", "Greece", "greece|hellenic republic"},
    {"GD", "Grenada", "grenada"},
    {"GL", "Greenland", "greenland"},
    {"GT", "Guatemala", "guatemala|republic of guatemala"},
    {"GF", "French Guiana", "french guiana"},
    {"GU", "Guam", "guam"},
    {"GY", "Guyana", "guyana|republic of guyana"},
    {"HK", "Peoples R China",
     "hong kong|hong kong special administrative region of china|peoples r "
     "china"},
    {"HM", "Heard Isl", "heard island and mcdonald islands|heard isl"},
    {"HN", "Honduras", "honduras|republic of honduras"},
    {"HR", "Croatia", "croatia|republic of croatia"},
    {"HT", "Haiti", "haiti|republic of haiti"},
    {"HU", "Hungary", "hungary"},
    {"ID", "Indonesia", "indonesia|republic of indonesia"},
    {"IM", "Isle of Man", "isle of man"},
    {"IN", "India", "india|republic of india"},
    {"IO", "Brit Ind Ocean", "british indian ocean territory|brit ind ocean"},
    {"IE", "Ireland", "ireland"},
    {"IR", "Iran", "iran, islamic republic of|iran|islamic republic of iran"},
    {"IQ", "Iraq", "iraq|republic of iraq"},
    {"IS", "Iceland", "iceland|republic of iceland"},
    {"IL", "Israel", "israel|state of israel"},
    {"IT", "Italy", "italy|italian republic"},
    {"JM", "Jamaica", "jamaica"},
    {"JE", "Jersey", "jersey"},
    {"JO", "Jordan", "jordan|hashemite kingdom of jordan"},
    {"JP", "Japan", "japan"},
    {"KZ", "Kazakhstan", "kazakhstan|republic of kazakhstan"},
    {"KE", "Kenya", "kenya|republic of kenya"},
    {"KG", "Kyrgyzstan", "kyrgyzstan|kyrgyz republic"},
    {"KH", "Cambodia", "cambodia|kingdom of cambodia"},
    {"KI", "Kiribati", "kiribati|republic of kiribati"},
    {"KN", "St Kitts & Nevi", "saint kitts and nevis|st kitts & nevi"},
    {"KR", "South Korea",
     "korea, republic of|south korea|korea|republic of korea|korea (south)"},
    {"KW", "Kuwait", "kuwait|state of kuwait"},
    {"LA", "Laos", "lao people's democratic republic|laos"},
    {"LB", "Lebanon", "lebanon|lebanese republic"},
    {"LR", "Liberia", "liberia|republic of liberia"},
    {"LY", "Libya", "libya|libyan arab jamahiriya"},
    {"LC", "St Lucia", "saint lucia|st lucia"},
    {"LI", "Liechtenstein", "liechtenstein|principality of liechtenstein"},
    {"LK", "Sri Lanka", "sri lanka|democratic socialist republic of sri lanka"},
    {"LS", "Lesotho", "lesotho|kingdom of lesotho"},
    {"LT", "Lithuania", "lithuania|republic of lithuania"},
    {"LU", "Luxembourg", "luxembourg|grand duchy of luxembourg"},
    {"LV", "Latvia", "latvia|republic of latvia"},
    {"MO", "Peoples R China",
     "macao|macao special administrative region of china|macau|peoples r "
     "china"},
    {"MF", "St Martin", "saint martin (french part)|st martin"},
    {"MA", "Morocco", "morocco|kingdom of morocco"},
    {"MC", "Monaco", "monaco|principality of monaco"},
    {"MD", "Moldova", "moldova, republic of|moldova|republic of moldova"},
    {"MG", "Madagascar", "madagascar|republic of madagascar"},
    {"MV", "Maldives", "maldives|republic of maldives"},
    {"MX", "Mexico", "mexico|united mexican states"},
    {"MH", "Marshall Island",
     "marshall islands|republic of the marshall islands|marshall island"},
    {"MK", "North Macedonia",
     "north macedonia|republic of north macedonia|macedonia"},
    {"ML", "Mali", "mali|republic of mali"},
    {"MT", "Malta", "malta|republic of malta"},
    {"MM", "Myanmar", "myanmar|republic of myanmar|burma"},
    {"ME", "Montenegro", "montenegro"},
    {"MN", "Mongolia", "mongolia"},
    {"MP", "North Marianas",
     "northern mariana islands|commonwealth of the northern mariana "
     "islands|north marianas"},
    {"MZ", "Mozambique", "mozambique|republic of mozambique"},
    {"MR", "Mauritania", "mauritania|islamic republic of mauritania"},
    {"MS", "Montserrat", "montserrat"},
    {"MQ", "Martinique", "martinique"},
    {"MU", "Mauritius", "mauritius|republic of mauritius"},
    {"MW", "Malawi", "malawi|republic of malawi"},
    {"MY", "Malaysia", "malaysia"},
    {"YT", "Mayotte", "mayotte"},
    {"NA", "Namibia", "namibia|republic of namibia"},
    {"NC", "New Caledonia", "new caledonia"},
    {"NE", "Niger", "niger|republic of the niger"},
    {"NF", "Norfolk Island", "norfolk island"},
    {"NG", "Nigeria", "nigeria|federal republic of nigeria"},
    {"NI", "Nicaragua", "nicaragua|republic of nicaragua"},
    {"NU", "Niue", "niue"},
    {"NL", "Netherlands", "netherlands|kingdom of the netherlands"},
    {"NO", "Norway", "norway|kingdom of norway"},
    {"NP", "Nepal", "nepal|federal democratic republic of nepal"},
    {"NR", "Nauru", "nauru|republic of nauru"},
    {"NZ", "New Zealand", "new zealand"},
    {"OM", "Oman", "oman|sultanate of oman"},
    {"PK", "Pakistan", "pakistan|islamic republic of pakistan"},
    {"PA", "Panama", "panama|republic of panama"},
    {"PN", "Pitcairn", "pitcairn"},
    {"PE", "Peru", "peru|republic of peru"},
    {"PH", "Philippines", "philippines|republic of the philippines"},
    {"PW", "Palau", "palau|republic of palau"},
    {"PG", "Papua N Guinea",
     "papua new guinea|independent state of papua new guinea|papua n guinea"},
    {"PL", "Poland", "poland|republic of poland"},
    {"PR", "Puerto Rico", "puerto rico"},
    {"KP", "North Korea",
     "korea, democratic people's republic of|north korea|democratic people's "
     "republic of korea"},
    {"PT", "Portugal", "portugal|portuguese republic"},
    {"PY", "Paraguay", "paraguay|republic of paraguay"},
    {"PS", "Palestine",
     "palestine, state of|the state of palestine|palestinian "
     "territory|palestine"},
    {"PF", "French Polynesia", "french polynesia"},
    {"QA", "Qatar", "qatar|state of qatar"},
    {"RE", "Reunion", "reunion"},
    {"RO", "Romania", "romania"},
    {"RU", "Russia", "russian federation|russia"},
    {"RW", "Rwanda", "rwanda|rwandese republic"},
    {"SA", "Saudi Arabia", "saudi arabia|kingdom of saudi arabia"},
    {"SD", "Sudan", "sudan|republic of the sudan"},
    {"SN", "Senegal", "senegal|republic of senegal"},
    {"SG", "Singapore", "singapore|republic of singapore"},
    {"GS", "South Georgia",
     "south georgia and the south sandwich islands|south georgia"},
    {"SH", "St Helena",
     "saint helena, ascension and tristan da cunha|st helena"},
    {"SJ", "Svalbard and Jan Mayen", "svalbard and jan mayen"},
    {"SB", "Solomon Isl", "solomon islands|solomon isl"},
    {"SL", "Sierra Leone", "sierra leone|republic of sierra leone"},
    {"SV", "El Salvador", "el salvador|republic of el salvador"},
    {"SM", "San Marino", "san marino|republic of san marino"},
    {"SO", "Somalia", "somalia|federal republic of somalia"},
    {"PM", "St Pierre & Miquelon",
     "saint pierre and miquelon|st pierre & miquelon"},
    {"RS", "Serbia", "serbia|republic of serbia"},
    {"SS", "South Sudan", "south sudan|republic of south sudan"},
    {"ST", "Sao Tome & Prin",
     "sao tome and principe|democratic republic of sao tome and principe|sao "
     "tome & prin"},
    {"SR", "Suriname", "suriname|republic of suriname"},
    {"SK", "Slovakia", "slovakia|slovak republic"},
    {"SI", "Slovenia", "slovenia|republic of slovenia"},
    {"SE", "Sweden", "sweden|kingdom of sweden"},
    {"SZ", "Eswatini", "eswatini|kingdom of eswatini|swaziland"},
    {"SX", "Sint Maarten", "sint maarten (dutch part)|sint maarten"},
    {"SC", "Seychelles", "seychelles|republic of seychelles"},
    {"SY", "Syria", "syrian arab republic|syria"},
    {"TC", "Turks & Caicos", "turks and caicos islands|turks & caicos"},
    {"TD", "Chad", "chad|republic of chad"},
    {"TG", "Togo", "togo|togolese republic"},
    {"TH", "Thailand", "thailand|kingdom of thailand"},
    {"TJ", "Tajikistan", "tajikistan|republic of tajikistan"},
    {"TK", "Tokelau", "tokelau"},
    {"TM", "Turkmenistan", "turkmenistan"},
    {"TL", "Timor Leste",
     "timor-leste|democratic republic of timor-leste|timor leste"},
    {"TO", "Tonga", "tonga|kingdom of tonga"},
    {"TT", "Trinid & Tobago",
     "trinidad and tobago|republic of trinidad and tobago|trinid & tobago"},
    {"TN", "Tunisia", "tunisia|republic of tunisia"},
    {"TR", "Turkiye", "turkiye|republic of turkiye|turkey"},
    {"TV", "Tuvalu", "tuvalu"},
    {"TW", "Taiwan", "taiwan, province of china|taiwan"},
    {"TZ", "Tanzania",
     "tanzania, united republic of|tanzania|united republic of tanzania"},
    {"UG", "Uganda", "uganda|republic of uganda"},
    {"UA", "Ukraine", "ukraine"},
    {"UM", "US Minor Outlying",
     "united states minor outlying islands|us minor outlying"},
    {"UY", "Uruguay", "uruguay|eastern republic of uruguay"},
    {"US", "USA", "united states|united states of america|usa|u.s.a."},
    {"UZ", "Uzbekistan", "uzbekistan|republic of uzbekistan"},
    {"VA", "Vatican", "holy see (vatican city state)|holy see|vatican"},
    {"VC", "St Vincent", "saint vincent and the grenadines|st vincent"},
    {"VE", "Venezuela",
     "venezuela, bolivarian republic of|venezuela|bolivarian republic of "
     "venezuela"},
    {"VG", "Brit Virgin Isl",
     "virgin islands, british|british virgin islands|brit virgin isl"},
    {"VI", "US Virgin Isl",
     "virgin islands, u.s.|virgin islands of the united states|us virgin isl"},
    {"VN", "Vietnam", "viet nam|vietnam|socialist republic of viet nam"},
    {"VU", "Vanuatu", "vanuatu|republic of vanuatu"},
    {"WF", "Wallis & Futuna", "wallis and futuna|wallis & futuna"},
    {"WS", "Samoa", "samoa|independent state of samoa"},
    {"YE", "Yemen", "yemen|republic of yemen"},
    {"ZA", "South Africa", "south africa|republic of south africa"},
    {"ZM", "Zambia", "zambia|republic of zambia"},
    {"ZW", "Zimbabwe", "zimbabwe|republic of zimbabwe"},
    {"GB", "England", "england"},
    {"GB", "Scotland", "scotland"},
    {"GB", "Wales", "wales"},
    {"GB", "North Ireland", "northern ireland|north ireland"},
};

// Used for the words and country names looked up in the tables, whose keys are all in lower case.
std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed: tolower is undefined for a negative value other than EOF,
  // which a byte above 0x7F would be where char is signed.
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Returns a view into the same storage, so the caller's text must outlive it. Text of nothing but
// blanks gives an empty view. Line ends are taken only from the back.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' ||
                           text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// The map is built on the first call; the language makes the set-up of a local static happen once,
// even with several threads. It is never deleted, so it can still be used while other static
// objects are being destroyed.
const std::unordered_map<std::string, std::string>& AbbreviationMap() {
  static const auto* map = [] {
    auto* m = new std::unordered_map<std::string, std::string>;
    // emplace leaves an existing key alone, so if a word were listed twice the first row would
    // count.
    for (const Abbreviation& a : kAbbreviations) m->emplace(a.full, a.written);
    return m;
  }();
  return *map;
}

// Codes and names are kept apart so that a caller can choose what it accepts: WosCountry looks in
// both, AffiliationToAddress in the names alone.
struct CountryMaps {
  // Folded lower-case name to the export's spelling, with one entry for each alternative in a row.
  std::unordered_map<std::string, std::string> by_name;
  // Two capital letters to the export's spelling.
  std::unordered_map<std::string, std::string> by_code;
};

// Built once and kept for the life of the program, like the abbreviations, so pointers to its
// strings stay valid.
const CountryMaps& Countries() {
  static const auto* maps = [] {
    auto* m = new CountryMaps;
    for (const Country& c : kCountries) {
      // GB stands in five rows. The "UK" row comes before those of England, Scotland, Wales and
      // North Ireland, and emplace keeps the first, so the code gives "UK". Moving a nation above
      // it would change that.
      m->by_code.emplace(c.code, c.written);
      std::string_view names = c.names;
      // Takes the names off one by one. For "czechia|czech republic" the bar is at 7: "czechia" is
      // stored and "czech republic" is left. The next turn finds no bar, stores all that remains
      // and empties the view, which ends the loop.
      while (!names.empty()) {
        const std::size_t bar = names.find('|');
        // The same name may come up again in a later row, as "peoples r china" does for HK and MO.
        // The later ones are ignored, which makes no difference there since the spelling is the
        // same.
        m->by_name.emplace(std::string(names.substr(0, bar)), c.written);
        names = bar == std::string_view::npos ? std::string_view()
                                              : names.substr(bar + 1);
      }
    }
    return m;
  }();
  return *maps;
}

// The export's spelling of a country given by its name, or nullptr.
const std::string* CountryByName(std::string_view name) {
  const auto& map = Countries().by_name;
  // The text gets the same form as the keys and must then equal one of them in full: "Italy" is
  // found, "Pisa Italy" is not. AffiliationToAddress relies on this when it tries one cut after
  // another.
  const auto it = map.find(Lower(LatinFold(Trim(name))));
  // The pointer is to a string in the map that is never freed, so callers may keep it.
  return it == map.end() ? nullptr : &it->second;
}

// The length of the list is taken from the array type, so the lists need no end mark and a word
// can be added without changing a count.
template <std::size_t N>
bool InList(const std::string& word, const char* const (&list)[N]) {
  // word is a std::string, so == compares the letters; between two char pointers it would compare
  // addresses.
  for (const char* w : list)
    if (word == w) return true;
  return false;
}

// "Inc.", "Co. Ltd.", "GmbH": a company's legal form, which the source
// may part from its name by a comma. Matched as written, so that a state
// ("CO", "SA") is not taken for one.
bool IsLegalForm(std::string_view field) {
  // The field comes in already trimmed and is compared with its dots and capitals, so each way of
  // writing a form needs its own entry.
  static constexpr std::string_view kForms[] = {
      "Inc.",      "Inc",  "Ltd.",   "Ltd",       "Co.",    "Co. Ltd.",
      "Co., Ltd.", "LLC",  "L.L.C.", "GmbH",      "PLC",    "plc",
      "Corp.",     "S.A.", "AG",     "S.p.A.",    "SpA",    "S.r.l.",
      "Srl",       "B.V.", "N.V.",   "Pvt. Ltd.", "Limited"};
  for (std::string_view form : kForms)
    if (field == form) return true;
  return false;
}

// Cuts at the commas, trims the fields and drops empty ones. A legal form goes back to the field
// before it: "Acme Co., Ltd., Tokyo, Japan" gives "Acme Co. Ltd.", "Tokyo" and "Japan". Without
// that, "Ltd." would become a field of the address by itself.
std::vector<std::string> SplitFields(std::string_view affiliation) {
  std::vector<std::string> fields;
  while (true) {
    const std::size_t comma = affiliation.find(',');
    // With no comma left, comma is npos and substr takes all the rest, so the last field needs no
    // code of its own.
    const std::string_view field = Trim(affiliation.substr(0, comma));
    // A legal form needs a name before it to join. One that opens the line is kept as a field by
    // the branch below.
    if (!field.empty() && !fields.empty() && IsLegalForm(field)) {
      fields.back() += ' ';
      fields.back() += field;
    } else if (!field.empty()) {
      fields.emplace_back(field);
    }
    // This is tested after the field is stored, since the text behind the last comma is a field
    // too.
    if (comma == std::string_view::npos) break;
    // After a comma at the very end the view is empty; the next turn then adds no field and stops.
    affiliation.remove_prefix(comma + 1);
  }
  return fields;
}

}  // namespace

// Works in two passes: the first settles the punctuation, the second goes word by word, leaving
// out, shortening or keeping each. "The University of Florida" gives "Univ Florida", and
// "Institute of Food and Agricultural Sciences" gives "Inst Food & Agr Sci". The text is folded
// first because all the word lists are in plain letters.
std::string WosStyleName(std::string_view full_name) {
  // Punctuation that the export does not keep in a name: brackets and
  // slashes and dashes part words, full stops and apostrophes go.
  const std::string folded = LatinFold(full_name);
  // The folded text with its punctuation settled. It may hold runs of blanks and blanks at either
  // end, which the word loop skips.
  std::string cleaned;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const char c = folded[i];
    // Marks that turn into a blank part the words on either side, while marks that are dropped
    // join them. The difference decides what is looked up: "Paris-Saclay" is two words, "King's"
    // the single word "Kings".
    switch (c) {
      // Only the next character decides, and a dash at the very end has none and becomes a blank.
      case '-':
        // A dash parts two words ("Paris-Saclay", "Technology - Parana");
        // one before a number stays ("CH-1015").
        cleaned +=
            i + 1 < folded.size() &&
                    std::isdigit(static_cast<unsigned char>(folded[i + 1]))
                ? '-'
                : ' ';
        break;
      case ',':
      case '(':
      case ')':
      case '[':
      case ']':
      case '"':
      case '/':
      case ';':
      case '\t':
        // A blank rather than nothing, so that "Technology/Science" is looked up as two words and
        // both are shortened.
        cleaned += ' ';
        break;
      // Dropping the full stop lets "Inc." come out as "Inc" and initials close up, "U.S." to
      // "US".
      case '.':
      case '\'':
        break;
      // Everything else is kept, an "&" already in the name included.
      default:
        cleaned += c;
    }
  }
  std::string name;
  // True when the word just before was left out; only then may an article go as well. In
  // "Universidad de la Republica" the "la" goes after "de", giving "Univ Republica", but in "La
  // Trobe University" it stays.
  bool after_left_out = false;
  // True until a word has been kept, not merely until one has been seen.
  bool first = true;
  std::size_t pos = 0;
  while (pos < cleaned.size()) {
    // Skips any run of blanks, so neighbouring marks such as ", (" do not yield empty words.
    const std::size_t start = cleaned.find_first_not_of(' ', pos);
    if (start == std::string::npos) break;
    std::size_t end = cleaned.find(' ', start);
    // The last word has no blank behind it and ends with the text.
    if (end == std::string::npos) end = cleaned.size();
    pos = end;
    const std::string word = cleaned.substr(start, end - start);
    // The lower-case copy serves the lookups only; a word found in no list is written with the
    // capitals of the source.
    const std::string lower = Lower(word);
    // "the" goes even at the start. The other small words go only after a kept word, so "De
    // Montfort University" keeps its "De". An article goes only straight after a word left out.
    const bool left_out = lower == "the" ||
                          (!first && InList(lower, kLeftOut)) ||
                          (after_left_out && InList(lower, kArticles));
    // Set before the continue, so that it holds for skipped words too; otherwise the "la" of "de
    // la" would stay.
    after_left_out = left_out;
    if (left_out) continue;
    // Not reached for a word left out, so in "The De Montfort" the "De" still counts as the first
    // word and is kept.
    first = false;
    // The blank is added in front of a kept word only, so words left out leave no double blanks
    // and the name ends without one.
    if (!name.empty()) name += ' ';
    // Handled here, as the table of abbreviations has no row for "and".
    if (lower == "and") {
      name += '&';
    } else if (const auto it = AbbreviationMap().find(lower);
               it != AbbreviationMap().end()) {
      // The lookup was made with the folded lower-case word, so accents and capitals in the source
      // do not matter.
      name += it->second;
    } else {
      // Place names and other unlisted words pass through, as "Florida" does.
      name += word;
    }
  }
  // Can be empty, for text made only of punctuation or of "the"; AffiliationToAddress checks for
  // that.
  return name;
}

// Takes a country by name or by two-letter code: "de", "DE" and "Germany" all give "Germany". The
// code is tried first, then the names.
std::string WosCountry(std::string_view name_or_code) {
  std::string_view text = Trim(name_or_code);
  // Trimming again after each full stop also clears endings such as "Italy . .".
  while (!text.empty() && text.back() == '.')
    text = Trim(text.substr(0, text.size() - 1));
  // Two letters need not be a code. "UK" is not one in the table, so it misses here and is found
  // among the names of the GB row below.
  if (text.size() == 2 && std::isalpha(static_cast<unsigned char>(text[0])) &&
      std::isalpha(static_cast<unsigned char>(text[1]))) {
    std::string code(text);
    // As with tolower, the cast keeps bytes above 0x7F from reaching toupper as negative values.
    for (char& c : code)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto& map = Countries().by_code;
    // A miss does not return, so that the names are still tried.
    if (const auto it = map.find(code); it != map.end()) return it->second;
  }
  if (const std::string* written = CountryByName(text)) return *written;
  // An unknown country is not an error: its text comes back in plain letters, without outer blanks
  // and closing full stops. Empty input gives back empty text.
  return LatinFold(text);
}

// Where OrganisationField picks the second field, "Department of Botany, University of Florida,
// Gainesville, United States" becomes "Univ Florida, Dept Bot, Gainesville, USA". With as_written
// the fields keep their wording, "University of Florida, Department of Botany, Gainesville, USA",
// yet they are still put in order and the country still gets the export's spelling.
std::string AffiliationToAddress(std::string_view affiliation,
                                 bool as_written) {
  std::vector<std::string> fields = SplitFields(affiliation);
  // Stays empty when no country is recognised; the address then ends with its last field.
  std::string country;
  if (!fields.empty()) {
    // A copy, so that the field itself keeps its closing full stops if no country is found. That
    // shows with as_written, where "Acme Inc." must stay as it is.
    std::string last = fields.back();
    while (!last.empty() && (last.back() == '.' || last.back() == ' '))
      last.pop_back();
    // Names only, no codes: "CO" at the end of an address is more likely a state than Colombia, so
    // it stays an ordinary field.
    if (const std::string* c = CountryByName(last)) {
      country = *c;
      // The country leaves the list before the organisation is chosen, so it cannot be picked as
      // one, and it is added again at the very end.
      fields.pop_back();
    } else {
      // The country run into the field before it: "56122 Pisa Italy".
      // Or glued to it, as in older correspondence addresses: "Univ X
      // IrvineUnited States". A cut is tried at each blank and where a
      // capital follows a small letter, the longest country first.
      for (std::size_t i = 1; i < last.size() && country.empty(); ++i) {
        // i is where the country would begin. In "56122 Pisa Italy" the cut at 6 tries "Pisa
        // Italy" and fails, and the one at 11 tries "Italy" and succeeds.
        const bool blank = last[i - 1] == ' ';
        // In "IrvineUnited States" this is true between the "e" and the "U", so "United States" is
        // tried although no blank stands before it.
        const bool glued =
            std::islower(static_cast<unsigned char>(last[i - 1])) &&
            std::isupper(static_cast<unsigned char>(last[i]));
        // Other places are inside a word, and skipping them keeps a country from being found in
        // the tail of a longer name.
        if (!blank && !glued) continue;
        // Going from left to right tries the longest ending first. In "Belfast Northern Ireland"
        // the cut at 8 finds "North Ireland" before the one at 17 could find "Ireland".
        if (const std::string* c = CountryByName(last.substr(i))) {
          // Setting the country also ends the loop, through its condition.
          country = *c;
          // What stands before the cut stays as the last field: "56122 Pisa", or "Univ X Irvine"
          // for the glued example.
          fields.back() = std::string(Trim(last.substr(0, i)));
          if (fields.back().empty()) fields.pop_back();
        }
      }
    }
  }
  std::string address;
  // Appends one field with its separator. The country does not come through here, as it is already
  // in its final spelling.
  const auto add = [&](const std::string& field) {
    std::string text = as_written ? field : WosStyleName(field);
    // A field may be left with nothing once its punctuation and small words are gone; adding it
    // would put two separators in a row.
    if (text.empty()) return;
    if (!address.empty()) address += ", ";
    address += text;
  };
  // The list is empty for blank input and for a line that was only a country. OrganisationField is
  // then not called, and "Italy" gives just "Italy".
  if (!fields.empty()) {
    // An index into fields, so the list must not change between this call and the loop below.
    const std::size_t org = OrganisationField(fields);
    add(fields[org]);
    // The other fields follow in their source order, and the organisation is skipped as it has
    // been written already.
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (i != org) add(fields[i]);
  }
  // Put on directly, because WosStyleName would change some of the table's spellings: "Isle of
  // Man" would lose its "of". The separator is left out when the country is all there is.
  if (!country.empty()) address += (address.empty() ? "" : ", ") + country;
  return address;
}

// Returns the address for an affiliation, working it out only when the text is not in the map. The
// reference points into the map and is good only until a later call empties it, so a caller that
// keeps an address for longer should copy it.
const std::string& AddressCache::Get(std::string_view affiliation) {
  // The key is the exact text, so two lines that differ only in blanks have an entry each. Using
  // the same member for each lookup lets its buffer serve again instead of building a new string
  // per call.
  key_.assign(affiliation);
  auto it = addresses_.find(key_);
  if (it != addresses_.end()) return it->second;
  // When full, the map is emptied as a whole, which needs no record of age or use; addresses still
  // wanted are worked out again. This comes before the insertion, so the new entry survives and
  // the size never goes above kMaxEntries.
  if (addresses_.size() >= kMaxEntries) addresses_.clear();
  // as_written_ is not part of the key, so entries are right only for the setting they were made
  // under; it must not change while the map holds any.
  return addresses_
      .emplace(key_, AffiliationToAddress(affiliation, as_written_))
      .first->second;
}

}  // namespace convert
