/*
 * Runs the whole computation from the address model to the figures, leaving each result in the
 * ReportModel. The steps depend on one another: the numberings fix which vertex is which name, the
 * networks are counted on them, and the measures, paper counts and variants build on those.
 * ComputeFigures comes last and reads nearly all the earlier results through pointers.
 */
#include "report/page/report_model.h"

#include "report/names/readable_names.h"
#include "report/names/variants_file.h"

namespace report {
namespace {

// Names, labels and the numbering all run in vertex order, so one vertex index fits all of them.
// The key width has to be the one given to NumberNames for the same names, so that labels and
// numbering rest on the same keys.
CountedNetwork Count(const Corpus& corpus, const NameTable& names,
                     const std::vector<std::uint32_t>& address_names,
                     const Numbering& numbering, std::size_t key_width) {
  CountedNetwork network;
  for (std::uint32_t id : numbering.name_of_vertex) {
    network.names.push_back(names.name(id));
  }
  for (const std::string& name : network.names) {
    network.labels.push_back(NameKey(name, key_width));
  }
  network.edges = CountPairs(corpus, address_names, numbering);
  return network;
}

}  // namespace

core::Status BuildModel(const Corpus& corpus, std::size_t map_size,
                        ReportModel* out, const ModelExtras& extras) {
  // The numberings come first because every later count takes vertices from them. The variants
  // below are appended to *out, so the model passed in should be a fresh one.
  out->institution_numbering =
      NumberNames(corpus.institutions, kInstitutionKeyWidth);
  out->country_numbering = NumberNames(corpus.countries, 0);
  out->institutions =
      Count(corpus, corpus.institutions, corpus.address_institution,
            out->institution_numbering, kInstitutionKeyWidth);
  out->countries = Count(corpus, corpus.countries, corpus.address_country,
                         out->country_numbering, 0);
  out->profile = ProfileVertices(corpus, out->institution_numbering,
                                 out->country_numbering);
  // On an error the function returns here, with the networks and profile filled in but the figures
  // not computed, so the model must not be used.
  RETURN_IF_ERROR(MeasureNetwork(out->institutions.names.size(),
                                 out->institutions.edges, &out->measures));
  out->readable =
      ReadableNames(corpus, out->institution_numbering, extras.replacements);
  // Takes the counted edges as well as the corpus, so it has to come after the network was
  // counted.
  out->institution_papers =
      CountVertexPapers(corpus, corpus.address_institution,
                        out->institution_numbering, out->institutions.edges);
  out->country_papers =
      CountVertexPapers(corpus, corpus.address_country, out->country_numbering,
                        out->countries.edges);
  out->years =
      CountYears(corpus, out->institution_numbering, out->country_numbering);
  VariantInput variants;
  variants.corpus = &corpus;
  variants.institutions = &out->institution_numbering;
  variants.countries = &out->country_numbering;
  variants.profile = &out->profile;
  // Both labels are checked, since a thesaurus row needs the name to replace and its replacement.
  // Dropping the others here, before the figures, keeps the page to candidates that variants.txt
  // can hold. The loop variable is a plain reference so that the kept ones can be moved out.
  for (Variant& v : FindVariants(variants)) {
    if (ThesaurusCanHold(out->institutions.labels[v.variant]) &&
        ThesaurusCanHold(out->institutions.labels[v.target])) {
      out->variants.push_back(std::move(v));
    }
  }
  // The input holds pointers into *out, corpus and extras, all of which live until this call
  // returns, a defaulted extras included.
  FigureInput input;
  input.corpus = &corpus;
  input.institutions = &out->institutions;
  input.institution_numbering = &out->institution_numbering;
  input.measures = &out->measures;
  input.countries = &out->countries;
  input.country_numbering = &out->country_numbering;
  input.profile = &out->profile;
  input.variants = &out->variants;
  input.readable = &out->readable;
  input.papers = &out->institution_papers;
  input.country_papers = &out->country_papers;
  input.years = &out->years;
  input.filter = &extras.filter;
  input.country_merges = &extras.country_merges;
  input.map_size = map_size;
  return ComputeFigures(input, &out->figures);
}

}  // namespace report
