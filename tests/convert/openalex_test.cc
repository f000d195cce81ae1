/*
 * Tests the way from OpenAlex bytes to records. BytesInput hands out the bytes in pieces,
 * GunzipInput may stand in front of it to inflate them, and ReadOpenAlex passes each work on as a
 * Record of tagged fields. Read gathers these records or the error text, and FieldOf picks the
 * lines of one tag for the checks. Small pieces make sure that neither results nor error positions
 * depend on where a read ends.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "convert/convert_errors.h"
#include "convert/input.h"
#include "convert/openalex_work.h"
#include "convert/readers.h"
#include "testutil/temp_dir.h"

namespace convert {
namespace {

// Bytes from memory, at most `piece` a read, so that the readers meet
// their buffer boundaries everywhere.
class BytesInput : public Input {
 public:
  explicit BytesInput(std::string bytes, std::size_t piece = 1 << 20)
      : bytes_(std::move(bytes)), piece_(piece) {}
  // At the end of the bytes *got is 0 with an OK status; that is how an input tells its end, as
  // the loop in Gunzip expects.
  core::Status Read(char* buf, std::size_t n, std::size_t* got) override {
    *got = std::min({n, piece_, bytes_.size() - at_});
    std::copy_n(bytes_.data() + at_, *got, buf);
    at_ += *got;
    return core::Status();
  }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

// Records passed on before a failure stay in `records`, so a test that needs the whole input
// checks `error` first.
struct Result {
  std::vector<Record> records;
  std::string error;  // errors::Describe of the failure, "" when it read
};

// The path set here, "works.json", is the name that the expected error texts begin with.
Result Read(std::string bytes, std::size_t piece = 1 << 20,
            bool as_written = true) {
  BytesInput in(std::move(bytes), piece);
  ReadContext context;
  context.path = "works.json";
  context.names_as_written = as_written;
  Result result;
  core::Status status = ReadOpenAlex(in, context, [&](Record&& record) {
    result.records.push_back(std::move(record));
    return core::Status();
  });
  if (!status.ok()) result.error = errors::Describe(status.error());
  return result;
}

// Gives the lines of the first field with this tag. A missing field and a field without lines both
// come back empty.
std::vector<std::string> FieldOf(const Record& record, const std::string& tag) {
  for (const Field& field : record.fields)
    if (field.tag == tag) return field.lines;
  return {};
}

// Each id is followed by a blank, the last one too. A record without UT makes at(0) throw, which
// fails the test.
std::string Uts(const Result& result) {
  std::string out;
  for (const Record& record : result.records)
    out += FieldOf(record, "UT").at(0) + " ";
  return out;
}

// Two works of the current schema, one a line.
const std::string kWork1 =
    R"({"id":"https://openalex.org/W1","doi":"https://doi.org/10.1/ABC",)"
    R"("title":"A \"quoted\" title","publication_year":2020,"language":"en",)"
    R"("type":"article","ids":{"openalex":"https://openalex.org/W1"},)"
    R"("primary_location":{"source":{"display_name":"J Things","type":"journal"}},)"
    R"("biblio":{"volume":"7","issue":"2","first_page":"10","last_page":"19"},)"
    R"("cited_by_count":5,"referenced_works_count":12,)"
    R"("abstract_inverted_index":{"world":[1],"Hello":[0],"again":[3],"hello":[2]},)"
    R"("keywords":[{"display_name":"Networks"},{"display_name":"Graphs"}],)"
    R"("grants":[{"funder_display_name":"National Science Foundation","award_id":"123"}],)"
    R"("corresponding_author_ids":["https://openalex.org/A2"],)"
    R"("authorships":[)"
    R"({"author":{"id":"https://openalex.org/A1","display_name":"Jean-Pierre van der Berg"},)"
    R"("institutions":[{"id":"https://openalex.org/I10","display_name":"University of California, Berkeley",)"
    R"("ror":"https://ror.org/01an7q238","country_code":"US","type":"education",)"
    R"("lineage":["https://openalex.org/I10","https://openalex.org/I99"]}],)"
    R"("raw_affiliation_strings":["UC Berkeley"]},)"
    R"({"author":{"id":"https://openalex.org/A2","display_name":"Ann Smith"},)"
    R"("institutions":[{"id":"https://openalex.org/I10","display_name":"University of California, Berkeley","country_code":"US"},)"
    R"({"id":"https://openalex.org/I20","display_name":"Nowhere Institute","country_code":null}]},)"
    R"({"author":{"id":"https://openalex.org/A3","display_name":"Bo Li"},"institutions":[],)"
    R"("raw_affiliation_strings":["Dept X, Some College, Lyon, France"]}]})";
// This work is 66 bytes long, and the positions expected in NamesThePlaceOfDamage rest on that:
// after a "[" it fills bytes 1 to 66. Changing the text moves those numbers.
const std::string kWork2 =
    R"({"id":"https://openalex.org/W2","title":"Second","authorships":[]})";

TEST(OpenAlexReader, ReadsEveryLayoutAlike) {
  const std::string two = kWork1 + "\n" + kWork2 + "\n";
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"JSON Lines", two},
      {"JSON Lines, CR LF, BOM, blank lines, no last line end",
       "\xef\xbb\xbf" + kWork1 + "\r\n\r\n" + kWork2},
      {"API page", R"({"meta":{"count":2,"next_cursor":null},"results":[)" +
                       kWork1 + ",\n " + kWork2 + "],\"group_by\":[]}"},
      {"page with results first",
       "{\"results\": [" + kWork1 + "," + kWork2 + "], \"meta\": {}}"},
      {"JSON array", "[\n" + kWork1 + ",\n" + kWork2 + "\n]\n"},
      {"one work over several lines, then another",
       "{\n  \"id\": \"W1\",\n  \"title\": \"x\"\n}\n{\"id\":\"W2\"}"},
      {"two arrays one after the other", "[" + kWork1 + "]\n[" + kWork2 + "]"},
  };
  for (const auto& c : cases) {
    // With 7 bytes a read, a key such as "results", 9 bytes with its quotes, never arrives in one
    // piece.
    for (std::size_t piece : {std::size_t{1} << 20, std::size_t{7}}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " +
                   std::to_string(piece));
      const Result result = Read(c.bytes, piece);
      EXPECT_EQ(result.error, "");
      // The ids are written as addresses in some layouts and as a bare "W1" in another; both must
      // give the same UT.
      EXPECT_EQ(Uts(result), "OPENALEX:W1 OPENALEX:W2 ");
      // Ordinals count from 1 through the whole input. In the layout of two arrays the second
      // array's work has ordinal 2, not 1 again.
      for (std::size_t i = 0; i < result.records.size(); ++i)
        EXPECT_EQ(result.records[i].ordinal, i + 1);
    }
  }
  EXPECT_EQ(Read("[]").records.size(), 0u);
  EXPECT_EQ(Read("{\"meta\":{},\"results\":[]}").records.size(), 0u);
}

TEST(OpenAlexReader, WritesTheFieldsOfAWork) {
  const Result result = Read(kWork1);
  ASSERT_EQ(result.error, "");
  ASSERT_EQ(result.records.size(), 1u);
  const Record& r = result.records[0];
  EXPECT_EQ(r.source, Source::kOpenAlex);
  std::vector<std::string> tags;
  for (const Field& field : r.fields) tags.push_back(field.tag);
  // Comparing whole vectors checks the order of the fields as well as their presence.
  EXPECT_EQ(tags, (std::vector<std::string>{"PT", "AU", "AF", "TI", "SO", "LA",
                                            "DT", "DE", "AB", "C1", "RP", "FU",
                                            "NR", "TC", "PY", "VL", "IS", "BP",
                                            "EP", "DI", "UT"}));
  EXPECT_EQ(FieldOf(r, "PT"), std::vector<std::string>{"J"});
  // Particles stay with the surname, and both halves of a hyphenated given name give an initial:
  // Jean-Pierre becomes JP.
  EXPECT_EQ(FieldOf(r, "AU"), (std::vector<std::string>{"van der Berg, JP",
                                                        "Smith, A", "Li, B"}));
  EXPECT_EQ(FieldOf(r, "AF"),
            (std::vector<std::string>{"van der Berg, Jean-Pierre", "Smith, Ann",
                                      "Li, Bo"}));
  EXPECT_EQ(FieldOf(r, "TI"), std::vector<std::string>{"A \"quoted\" title"});
  EXPECT_EQ(FieldOf(r, "LA"), std::vector<std::string>{"English"});
  EXPECT_EQ(FieldOf(r, "DT"), std::vector<std::string>{"Article"});
  EXPECT_EQ(FieldOf(r, "DE"), std::vector<std::string>{"Networks; Graphs"});
  // The index maps each word to its positions: Hello 0, world 1, hello 2, again 3. The text is put
  // together by position, not in the order of the keys, and words that differ only in case stay
  // apart.
  EXPECT_EQ(FieldOf(r, "AB"),
            std::vector<std::string>{"Hello world hello again"});
  // One line per distinct institution with the authors at it, the country
  // as the export spells it; the institution-less author falls back to the
  // raw affiliation, organisation first.
  EXPECT_EQ(
      FieldOf(r, "C1"),
      (std::vector<std::string>{
          "[van der Berg, Jean-Pierre; Smith, Ann] University of California "
          "Berkeley, USA.",
          "[Smith, Ann] Nowhere Institute,.",
          "[Li, Bo] Some College, Dept X, Lyon, France."}));
  // The corresponding id A2 picks Ann Smith, who gets one entry for each of her two institutions,
  // joined by "; ". The null country of the second leaves nothing between its comma and the final
  // full stop.
  EXPECT_EQ(FieldOf(r, "RP"),
            std::vector<std::string>{
                "Smith, A (corresponding author), University of California "
                "Berkeley, USA; Smith, A (corresponding author), Nowhere "
                "Institute,."});
  EXPECT_EQ(FieldOf(r, "FU"),
            std::vector<std::string>{"National Science Foundation [123]"});
  EXPECT_EQ(FieldOf(r, "NR"), std::vector<std::string>{"12"});
  EXPECT_EQ(FieldOf(r, "TC"), std::vector<std::string>{"5"});
  EXPECT_EQ(FieldOf(r, "BP"), std::vector<std::string>{"10"});
  // The resolver's address is removed but the case is kept; lowering it is left to NormalDoi,
  // which makes the key for comparing.
  EXPECT_EQ(FieldOf(r, "DI"), std::vector<std::string>{"10.1/ABC"});
  EXPECT_EQ(FieldOf(r, "UT"), std::vector<std::string>{"OPENALEX:W1"});
  EXPECT_TRUE(r.extra_ids.empty());  // ids.openalex is the work's own id
  // I10 stands under two authors but is listed once. Bo Li's raw affiliation makes an address line
  // but no institution.
  ASSERT_EQ(r.institutions.size(), 2u);
  // The comma inside the name is dropped, as commas divide the parts of an address line.
  EXPECT_EQ(r.institutions[0].name, "University of California Berkeley");
  EXPECT_EQ(r.institutions[0].openalex_id, "I10");
  EXPECT_EQ(r.institutions[0].ror, "https://ror.org/01an7q238");
  EXPECT_EQ(r.institutions[0].country_code, "US");
  EXPECT_EQ(r.institutions[0].type, "education");
  // The lineage in the input begins with the institution's own id, I10, which is not its parent
  // and is left out.
  EXPECT_EQ(r.institutions[0].parent_ids, std::vector<std::string>{"I99"});
  EXPECT_EQ(r.institutions[1].openalex_id, "I20");
}

TEST(OpenAlexReader, ReadsTheOldSchema) {
  // 2021-22: host_venue, a singular raw_affiliation_string, no lineage, no
  // countries, institutions with a null id holding an affiliation text, a
  // merged id beside the work's own.
  const std::string old =
      R"({"id":"https://openalex.org/W5","type":"journal-article",)"
      R"("ids":{"openalex":"https://openalex.org/W6"},)"
      R"("host_venue":{"display_name":"Old Journal","type":"journal"},)"
      R"("referenced_works":["https://openalex.org/W7","https://openalex.org/W8"],)"
      R"("authorships":[{"author":{"display_name":"Kevin J. Leonard"},)"
      R"("institutions":[{"id":"https://openalex.org/I1","display_name":"University of Toronto",)"
      R"("country_code":"CA"},{"id":null,"display_name":"Clinic North, Oslo, Norway.",)"
      R"("country_code":null}],"raw_affiliation_string":"Dept, Univ of Toronto"},)"
      R"({"author":{"display_name":"Solo Author"},"institutions":[],)"
      R"("raw_affiliation_string":"Some Lab, Paris, France"}]})";
  const Result result = Read(old);
  ASSERT_EQ(result.error, "");
  const Record& r = result.records.at(0);
  EXPECT_EQ(FieldOf(r, "SO"), std::vector<std::string>{"Old Journal"});
  // The older type "journal-article" gives the same document type as "article" does in the current
  // schema.
  EXPECT_EQ(FieldOf(r, "DT"), std::vector<std::string>{"Article"});
  // This work has no referenced_works_count, so the two entries of referenced_works are counted.
  EXPECT_EQ(FieldOf(r, "NR"), std::vector<std::string>{"2"});
  EXPECT_EQ(FieldOf(r, "AU"),
            (std::vector<std::string>{"Leonard, KJ", "Author, S"}));
  // The institution with a null id holds a full address as its name, which is written with its
  // commas and its own country. Kevin Leonard's raw affiliation is not used since he has
  // institutions; Solo Author has none and falls back to his.
  EXPECT_EQ(FieldOf(r, "C1"),
            (std::vector<std::string>{
                "[Leonard, Kevin J.] University of Toronto, Canada.",
                "[Leonard, Kevin J.] Clinic North, Oslo, Norway.",
                "[Author, Solo] Some Lab, Paris, France."}));
  // W6 differs from the work's own id W5, so it is kept as a second id, by which KeysOf lets
  // copies under either id be found.
  EXPECT_EQ(r.extra_ids, std::vector<std::string>{"OPENALEX:W6"});
  // Only I1 is listed; an entry without an id gives an address but no institution.
  ASSERT_EQ(r.institutions.size(), 1u);
  EXPECT_TRUE(r.institutions[0].parent_ids.empty());
}

TEST(OpenAlexReader, TwinInstitutionsAreOneAddressAndValuesOneLine) {
  // Two ids with one name and country (as the data holds for CATIE): one
  // line, so one vertex without a self-pair; both ids are kept.
  const Result result = Read(
      R"({"id":"W9","title":" A\n  split\ttitle ",)"
      R"("authorships":[{"author":{"display_name":"Ana Ruiz"},)"
      R"("institutions":[{"id":"I1","display_name":"Catie","country_code":"CR"},)"
      R"({"id":"I2","display_name":"Catie","country_code":"CR"}]},)"
      R"({"author":{"display_name":"Bo Li"},"institutions":[{"id":"I2",)"
      R"("display_name":"Catie","country_code":"CR"}]}]})");
  ASSERT_EQ(result.error, "");
  const Record& r = result.records.at(0);
  // Ana Ruiz has both ids and Bo Li only I2, yet there is one line, and Ana is named on it once.
  EXPECT_EQ(FieldOf(r, "C1"),
            std::vector<std::string>{"[Ruiz, Ana; Li, Bo] Catie, Costa Rica."});
  ASSERT_EQ(r.institutions.size(), 2u);
  EXPECT_EQ(r.institutions[1].openalex_id, "I2");
  // A value is one line: line ends, tabs and blank runs become one blank.
  EXPECT_EQ(FieldOf(r, "TI"), std::vector<std::string>{"A split title"});
}

TEST(OpenAlexReader, NamesThePlaceOfDamage) {
  // Damage in JSON Lines is placed by line, counted from 1; damage in an array or a page by byte,
  // counted from 0. For a work that is damaged or cut short, the byte is where the work starts: in
  // the page cut inside a string, "[" is byte 21 and the work's "{" byte 22, though the file ends
  // later.
  const struct {
    const char* name;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"a bad line in JSON Lines", kWork2 + "\n" + kWork2 + "\n{\"id\": }\n",
       "works.json: line 3: bad JSON in the work that starts here"},
      {"a line cut short", kWork2 + "\n{\"id\":\"W3\",\"title\":\"cu",
       "works.json: line 2: bad JSON"},
      {"an array cut short", "[" + kWork2 + ", {\"id\": \"W3\"",
       "works.json: byte 69: the file ends inside a work"},
      {"a page cut inside a string", "{\"meta\":{},\"results\":[{\"id\":\"W",
       "works.json: byte 22: the file ends inside a string"},
      {"not JSON", "id,title\n1,x\n",
       "works.json: byte 0: expected a JSON object or array, found \"i\""},
      {"a number in the array", "[1]",
       "works.json: byte 1: a work must be a JSON object, found \"1\""},
      {"junk between works", "[" + kWork2 + " x]",
       "works.json: byte 68: expected \",\" or \"]\" after a work"},
      {"bad JSON inside an array", "[{\"id\":tru}]",
       "works.json: byte 1: bad JSON in the work that starts here"},
      {"results not an array", "{\"meta\":{},\"results\":{}}",
       "works.json: byte 21: the page's \"results\" is not an array"},
      {"invalid UTF-8", "[{\"title\":\"\xff\"}]",
       "works.json: byte 1: bad JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reads of 5 bytes make sure that positions are counted from the start of the input and not
    // from the start of a buffer.
    const Result result = Read(c.bytes, 5);
    // Only the beginning is compared, as some cases leave off the end of the message; a mismatch
    // prints the whole text.
    EXPECT_EQ(result.error.substr(0, c.error.size()), c.error) << result.error;
  }
}

std::string Gzip(const std::string& bytes) {
  // Adding 16 to the window bits 15 makes zlib write a gzip header and trailer in place of its own
  // format.
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY),
            Z_OK);
  // The buffer must hold the whole result, since deflate is called just once with Z_FINISH;
  // anything but Z_STREAM_END would mean that the output did not fit.
  std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
  // The cast is needed because next_in is not const by default in zlib; deflate only reads from
  // it.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Inflates `gz` read in pieces of `piece`; the error text when it fails.
std::string Gunzip(const std::string& gz, std::string* error,
                   std::size_t piece = 1 << 20) {
  auto in = GunzipInput(std::make_unique<BytesInput>(gz, piece), "x.gz");
  std::string out;
  // The buffer is far smaller than the 48,890 bytes of the long test text, so one member is handed
  // out over many reads.
  char buf[1000];
  for (;;) {
    std::size_t got = 0;
    core::Status status = in->Read(buf, sizeof buf, &got);
    // On a failure the bytes inflated before it are still returned, next to the error text.
    if (!status.ok()) {
      *error = errors::Describe(status.error());
      return out;
    }
    if (got == 0) break;
    out.append(buf, got);
  }
  // Callers use one string for several calls, so a success must wipe the text of an earlier
  // failure.
  error->clear();
  return out;
}

TEST(GunzipInput, InflatesEveryMemberAndNamesTheDamage) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
  const std::string a = Gzip(text), b = Gzip("second member\n");
  std::string error;
  // Pieces of 3 bytes split the 10-byte gzip header, the 8-byte trailer and the border between the
  // two members.
  for (std::size_t piece : {std::size_t{1} << 20, std::size_t{3}}) {
    EXPECT_EQ(Gunzip(a + b, &error, piece), text + "second member\n");
    EXPECT_EQ(error, "");
  }
  // A member that holds no data is still a complete stream: an empty result, not a cut one.
  EXPECT_EQ(Gunzip(Gzip(""), &error), "");
  EXPECT_EQ(error, "");

  const std::string cut = a.substr(0, a.size() / 2);
  Gunzip(cut, &error);
  // The position counts the packed bytes read, not the inflated ones.
  EXPECT_EQ(error, "x.gz: byte " + std::to_string(cut.size()) +
                       ": the gzip stream is cut short");
  // Twelve bytes reach past the second member's 10-byte header, so this is a member cut short and
  // not stray bytes. The position runs on through both members.
  Gunzip(a + b.substr(0, 12), &error);
  EXPECT_EQ(error, "x.gz: byte " + std::to_string(a.size() + 12) +
                       ": the gzip stream is cut short");
  // The last 8 bytes are the CRC and then the length, 4 bytes each, so the sixth from the end lies
  // in the CRC. The data itself still inflates, and only the check at the end can notice the
  // change.
  std::string flipped = a;
  flipped[flipped.size() - 6] ^= 0x55;  // inside the CRC trailer
  Gunzip(flipped, &error);
  EXPECT_NE(error.find("damaged gzip data (incorrect data check)"),
            std::string::npos)
      << error;
  Gunzip(a + "junk", &error);
  // The position is that of the first stray byte, right behind the complete member.
  EXPECT_EQ(error, "x.gz: byte " + std::to_string(a.size()) +
                       ": bytes after the end of the gzip stream");
}

// The shared real files: each reads whole, with the works its provenance
// counts, and gives the addresses the independent e2e check recounts.
TEST(OpenAlexReader, ReadsTheRealFiles) {
  const std::string dir = std::string(AFFILNET_SHARED_WOS) + "/../openalex/";
  const struct {
    const char* file;
    bool gzip;
    std::size_t works;
  } files[] = {
      {"openalexpro_page1.json", false, 49},
      {"openalexpro_page1.jsonl", false, 49},
      {"scielo_2026.jsonl.gz", true, 50},
      {"single_work_5103_authors_no_institution.json", false, 1},
      {"single_work_W2741809807.json", false, 1},
      {"snapshot_2021_part_000.gz", true, 50},
      {"tu9_books_2022_oldschema.json", false, 410},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    const std::string bytes = testutil::ReadFileBytes(dir + f.file);
    ASSERT_FALSE(bytes.empty());
    std::unique_ptr<Input> in = std::make_unique<BytesInput>(bytes, 65536);
    // The plain input is moved into the inflating one, which then takes its place in `in`, so the
    // call below is the same for both kinds of file.
    if (f.gzip) in = GunzipInput(std::move(in), f.file);
    ReadContext context;
    context.path = f.file;
    std::size_t works = 0, with_ut = 0;
    core::Status status = ReadOpenAlex(*in, context, [&](Record&& record) {
      ++works;
      // Adds 1 for a record that has a UT line and 0 for one without; the total must equal the
      // number of works, so none may lack its id.
      with_ut += !FieldOf(record, "UT").empty();
      return core::Status();
    });
    ASSERT_TRUE(status.ok()) << errors::Describe(status.error());
    EXPECT_EQ(works, f.works);
    EXPECT_EQ(with_ut, f.works);
  }
  // The 5,103 authors without an institution: every author, no address.
  const Result big = Read(testutil::ReadFileBytes(
      dir + "single_work_5103_authors_no_institution.json"));
  ASSERT_EQ(big.records.size(), 1u);
  // AU holds one line per author, so the number of lines is the number of authors.
  EXPECT_EQ(FieldOf(big.records[0], "AU").size(), 5103u);
  EXPECT_TRUE(FieldOf(big.records[0], "C1").empty());
}

TEST(PersonNames, FollowTheExportsForms) {
  // The suffix "Jr." moves behind the given names in the full form and is left out of the short
  // one. A name that already has a comma keeps its order, a single word stays whole in both forms,
  // and an initial is a whole letter even when, like "Á", it takes two bytes in UTF-8.
  const struct {
    const char* display;
    const char* full;
    const char* short_form;
  } cases[] = {
      {"Heather Piwowar", "Piwowar, Heather", "Piwowar, H"},
      {"Kevin J. Leonard", "Leonard, Kevin J.", "Leonard, KJ"},
      {"Ludwig van Beethoven", "van Beethoven, Ludwig", "van Beethoven, L"},
      {"Martin Luther King Jr.", "King, Martin Luther Jr.", "King, ML"},
      {"Smith, John", "Smith, John", "Smith, J"},
      {"Ángel  Ruiz", "Ruiz, Ángel", "Ruiz, Á"},
      {"Aristotle", "Aristotle", "Aristotle"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    const openalex::PersonName name = openalex::SplitPersonName(c.display);
    EXPECT_EQ(name.full, c.full) << c.display;
    EXPECT_EQ(name.short_form, c.short_form) << c.display;
  }
}

}  // namespace
}  // namespace convert
