// BM_VariantSearch: the report's search for name variants
// (report::FindVariants) on a made-up corpus of N institution names (up to
// 100,000), each with 1 to 5 addresses in records of 1 to 8 addresses;
// most addresses name 1 to 3 authors, each author mostly writing from one
// institution. Names are built the way first address fields look ("Univ
// X", "X State Univ", "Inst Y Z X", acronyms, 60 countries), and one in
// twenty is a variant of another (an abbreviated word, a typo, an acronym,
// the words reordered). Every record carries a C3 line naming the body of
// each of its names (a variant's is that of the name it was made from);
// every address a city (the place its body is named after, or one of its
// country's 100 others) and the 8-digit postal code of its body.
// Items are names. Its "x_recount" counter is its
// time over that of numbering the names and counting the pairs of the same
// corpus (report::NumberNames and report::CountPairs), the recount that
// every report makes anyway.
//
// BM_VariantSearchOnRun: the same on the tables of the run directory named
// by AFFILNET_BENCH_RUN (for example the run of the generated 100 MB
// export, bench/report_run.sh), read once; skipped when it is unset. Its
// counters: the run's institutions and author links, and "read_s", the
// time report::ReadRun took to read the tables.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "network/institution_name.h"
#include "report/base/name_forms.h"
#include "report/counting/networks.h"
#include "report/names/variants.h"
#include "report/names/vertex_profile.h"
#include "report/runs/corpus.h"
#include "report/runs/run_tables.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSyllables[] = {
    "bel", "gar", "ton", "mo",  "ri", "ka",  "len", "dor", "vi",  "sa",
    "pra", "ne",  "lu",  "bur", "ha", "zi",  "wen", "qui", "ost", "mar",
    "tel", "fa",  "go",  "nis", "ru", "che", "ang", "del", "ix",  "pol"};
constexpr const char* kSubjects[] = {"Sci",  "Technol", "Res",  "Ecol",
                                     "Biol", "Chem",    "Phys", "Engn",
                                     "Hlth", "Agr",     "Med",  "Environm"};
constexpr const char* kGiven[] = {"Anna", "Ben", "Carla", "Dmitri", "Eva",
                                  "Femi", "Gao", "Hana",  "Ivan",   "Jun"};

std::string Word(std::mt19937& random, int syllables) {
  std::string w;
  for (int i = 0; i < syllables; ++i) w += kSyllables[random() % 30];
  w[0] = static_cast<char>(w[0] - 'a' + 'A');
  return w;
}

std::string MakeName(std::mt19937& random) {
  const std::string place = Word(random, 2 + random() % 2);
  const char* subject = kSubjects[random() % 12];
  switch (random() % 6) {
    case 0:
      return "Univ " + place;
    case 1:
      return place + " Univ";
    case 2:
      return place + " State Univ";
    case 3:
      return std::string("Inst ") + subject + " " + kSubjects[random() % 12] +
             " " + place;
    case 4:
      return "Natl Ctr " + std::string(subject) + " Res " + place;
    default:
      return place + " " + Word(random, 3) + " Coll";
  }
}

// A variant of `name`: a word cut short, a letter changed, the initials,
// or the first word moved to the end.
std::string Variant(std::mt19937& random, const std::string& name) {
  std::vector<std::string> words;
  std::string word;
  for (char c : name + " ") {
    if (c != ' ') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  std::string out;
  const unsigned how = random() % 4;
  if (how == 2) {
    for (const std::string& w : words) out += w[0];
    return out;
  }
  if (how == 3) {
    words.push_back(words.front());
    words.erase(words.begin());
  }
  std::string& longest = words.back();
  if (how == 0 && longest.size() > 5) longest.resize(4);
  if (how == 1 && longest.size() > 6) longest[longest.size() - 2] = 'q';
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Author number `who` as a full name: 27,000 surnames, 10 given names.
std::string AuthorName(std::size_t who) {
  std::string surname = std::string(kSyllables[who % 30]) +
                        kSyllables[(who / 30) % 30] +
                        kSyllables[(who / 900) % 30];
  surname[0] = static_cast<char>(surname[0] - 'a' + 'A');
  return surname + ", " + kGiven[(who / 27000) % 10];
}

struct Made {
  report::Corpus corpus;
  std::size_t names = 0;
};

std::unique_ptr<Made> MakeCorpus(std::size_t names) {
  std::mt19937 random(11);
  std::vector<std::string> raw;
  std::vector<std::uint32_t> country;
  std::vector<std::size_t> body;  // the name a variant was made from
  std::vector<std::string> city;  // by body
  while (raw.size() < names) {
    if (raw.size() > 20 && random() % 20 == 0) {
      const std::size_t of = random() % raw.size();
      raw.push_back(Variant(random, raw[of]));
      country.push_back(country[of]);
      body.push_back(body[of]);
    } else {
      body.push_back(raw.size());
      raw.push_back(MakeName(random));
      country.push_back(random() % 60);
    }
    std::string place = raw[body.back()];
    place = place.substr(place.rfind(' ') + 1);
    if (random() % 2 == 0) place = "City" + std::to_string(random() % 100);
    city.push_back(place);
  }
  // Each author writes from a home institution, now and then from another.
  const std::size_t authors = names * 2;
  auto made = std::make_unique<Made>();
  report::Corpus& c = made->corpus;
  std::vector<std::uint32_t> address_name;
  for (std::size_t i = 0; i < names; ++i) {
    for (unsigned k = 0; k < 1 + random() % 5; ++k) address_name.push_back(i);
  }
  std::shuffle(address_name.begin(), address_name.end(), random);
  std::size_t done = 0;
  std::vector<std::uint32_t> orgs;
  while (done < address_name.size()) {
    orgs.clear();
    const std::size_t n =
        std::min<std::size_t>(1 + random() % 8, address_name.size() - done);
    for (std::size_t k = 0; k < n; ++k, ++done) {
      const std::uint32_t name = address_name[done];
      const auto at = static_cast<std::uint32_t>(c.address_count());
      c.address_institution.push_back(
          c.institutions.Intern(network::NormalizeInstitutionName(raw[name])));
      c.address_country.push_back(
          c.countries.Intern("Country" + std::to_string(country[name])));
      c.address_raw.push_back(
          c.raw_forms.Intern(report::FoldCaseAndBlanks(raw[name])));
      c.address_city.push_back(
          c.cities.Intern(report::FoldCaseAndBlanks(city[body[name]])));
      c.address_postal_code.push_back(c.postal_codes.Intern(
          std::to_string(10000000 + body[name] * 7919 % 90000000)));
      for (unsigned a = 0; a < random() % 4; ++a) {
        const std::size_t who = random() % 10 == 0
                                    ? random() % authors
                                    : (name * 2 + random() % 2) % authors;
        const std::string full = AuthorName(who);
        const std::uint32_t id = c.authors.Intern(report::FoldAuthor(full));
        if (id == c.author_shown.size()) c.author_shown.push_back(full);
        c.author_links.push_back(report::AuthorLink{at, id});
      }
      const std::uint32_t org =
          c.c3_orgs.Intern("Org " + std::to_string(body[name]));
      if (std::find(orgs.begin(), orgs.end(), org) == orgs.end()) {
        orgs.push_back(org);
      }
    }
    c.record_ends.push_back(c.address_count());
    c.record_c3.insert(c.record_c3.end(), orgs.begin(), orgs.end());
    c.record_c3_ends.push_back(c.record_c3.size());
  }
  made->names = names;
  return made;
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The variant search on `c`, with what it needs.
std::size_t Search(const report::Corpus& c) {
  const report::Numbering institutions =
      report::NumberNames(c.institutions, report::kInstitutionKeyWidth);
  const report::Numbering countries = report::NumberNames(c.countries, 0);
  const report::VertexProfile profile =
      report::ProfileVertices(c, institutions, countries);
  report::VariantInput in;
  in.corpus = &c;
  in.institutions = &institutions;
  in.profile = &profile;
  return report::FindVariants(in).size();
}

double RecountSeconds(const report::Corpus& c) {
  const Clock::time_point start = Clock::now();
  const report::Numbering institutions =
      report::NumberNames(c.institutions, report::kInstitutionKeyWidth);
  benchmark::DoNotOptimize(
      report::CountPairs(c, c.address_institution, institutions));
  return Seconds(start);
}

void BM_VariantSearch(benchmark::State& state) {
  const auto made = MakeCorpus(static_cast<std::size_t>(state.range(0)));
  const double recount = RecountSeconds(made->corpus);
  std::size_t found = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) found = Search(made->corpus);
  const double per = Seconds(start) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(made->names));
  state.counters["candidates"] = static_cast<double>(found);
  state.counters["x_recount"] = per / recount;
}
BENCHMARK(BM_VariantSearch)
    ->ArgNames({"names"})
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_VariantSearchOnRun(benchmark::State& state) {
  const char* dir = std::getenv("AFFILNET_BENCH_RUN");
  if (dir == nullptr || *dir == '\0') {
    state.SkipWithError("AFFILNET_BENCH_RUN not set");
    return;
  }
  std::unique_ptr<core::FileSystem> fs = core::NewPosixFileSystem(dir);
  report::Corpus c;
  const Clock::time_point start = Clock::now();
  if (!report::ReadRun(*fs, dir, &c).ok()) {
    state.SkipWithError("cannot read the run");
    return;
  }
  report::SettleCities(&c);
  const double read = Seconds(start);
  for (auto _ : state) benchmark::DoNotOptimize(Search(c));
  state.counters["institutions"] = static_cast<double>(c.institutions.size());
  state.counters["author_links"] = static_cast<double>(c.author_links.size());
  state.counters["read_s"] = read;
}
BENCHMARK(BM_VariantSearchOnRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
