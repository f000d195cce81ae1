// The record table `core`: one row per record of `data` (none for a "PT "
// on the very last line), in input order, keyed "n1", "n2", ... by record
// number, holding the values of the single-line fields. One pass over
// `data`, one append per record. Continuation lines are not read here; the
// multi-line step fills the fields that run over several lines.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "text/number.h"
#include "text/text.h"
#include "wos/normalize_chunk.h"  // kSplitMarker
#include "wos/record_walker.h"
#include "wos/steps.h"
#include "wos/work_areas.h"

namespace wos {
namespace {

// The collected values, one per tag, in the order the tags are compared.
enum Slot : std::size_t {
  kLa,
  kDt,
  kSn,
  kPu,
  kTc,
  kBp,
  kEp,
  kPg,
  kJ9,
  kPy,
  kPd,
  kVl,
  kIs,
  kUt,
  kPm,
  kRp,
  kDe,
  kNr,
  kGa,
  kZ9,
  kU1,
  kU2,
  kDi,
  kSlotCount
};

constexpr std::array<std::string_view, kSlotCount> kTags = {
    "LA ", "DT ", "SN ", "PU ", "TC ", "BP ", "EP ", "PG ",
    "J9 ", "PY ", "PD ", "VL ", "IS ", "UT ", "PM ", "RP ",
    "DE ", "NR ", "GA ", "Z9 ", "U1 ", "U2 ", "DI "};

constexpr std::array<std::uint32_t, kSlotCount> kTagCodes = [] {
  std::array<std::uint32_t, kSlotCount> codes{};
  for (std::size_t i = 0; i < kSlotCount; ++i) codes[i] = TagCode(kTags[i]);
  return codes;
}();

// The slot of a line's tag, kSlotCount when no field is taken from it. A
// tag is three characters, so prefix-equal with a three-character literal
// is equality; the tags are compared as three-byte numbers.
std::size_t SlotOf(std::string_view tag) {
  if (tag.size() < 3) return kSlotCount;
  const std::uint32_t code = TagCode(tag);
  for (std::size_t i = 0; i < kSlotCount; ++i) {
    if (kTagCodes[i] == code) return i;
  }
  return kSlotCount;
}

// The fields of `core` this step writes, resolved once.
struct CoreFields {
  tablestore::Field la, dt, py, sn, pu, tc, bp, ep, pg, j9, pd, vl, is, ut,
      pmid, rp, de, nr, nref, ga, z9, u1, u2, doi;
};

Status ResolveCoreFields(tablestore::Workspace& db, CoreFields* f) {
  std::pair<const char*, tablestore::Field*> names[] = {
      {"la", &f->la}, {"dt", &f->dt}, {"py", &f->py},     {"sn", &f->sn},
      {"pu", &f->pu}, {"tc", &f->tc}, {"bp", &f->bp},     {"ep", &f->ep},
      {"pg", &f->pg}, {"j9", &f->j9}, {"pd", &f->pd},     {"vl", &f->vl},
      {"is", &f->is}, {"ut", &f->ut}, {"pmid", &f->pmid}, {"rp", &f->rp},
      {"de", &f->de}, {"nr", &f->nr}, {"nref", &f->nref}, {"ga", &f->ga},
      {"z9", &f->z9}, {"u1", &f->u1}, {"u2", &f->u2},     {"doi", &f->doi}};
  for (const auto& [name, field] : names) {
    RETURN_IF_ERROR(db.FieldOf(name, field));
  }
  return Status();
}

// Writes the appended row from the collected values, field by field in
// this order; a number too wide for its field is reported by the replace.
Status WriteRow(tablestore::Workspace& db, const CoreFields& f,
                const std::array<std::string, kSlotCount>& v,
                std::int64_t record_number) {
  RETURN_IF_ERROR(db.Replace(f.la, v[kLa]));
  RETURN_IF_ERROR(db.Replace(f.dt, v[kDt]));
  RETURN_IF_ERROR(db.Replace(f.py, v[kPy]));
  RETURN_IF_ERROR(db.Replace(f.sn, v[kSn]));
  RETURN_IF_ERROR(db.Replace(f.pu, v[kPu]));
  RETURN_IF_ERROR(db.Replace(f.tc, text::Val(v[kTc]).value));
  RETURN_IF_ERROR(db.Replace(f.bp, v[kBp]));
  RETURN_IF_ERROR(db.Replace(f.ep, v[kEp]));
  RETURN_IF_ERROR(db.Replace(f.pg, v[kPg]));
  RETURN_IF_ERROR(db.Replace(f.j9, v[kJ9]));
  RETURN_IF_ERROR(db.Replace(f.pd, v[kPd]));
  RETURN_IF_ERROR(db.Replace(f.vl, v[kVl]));
  RETURN_IF_ERROR(db.Replace(f.is, v[kIs]));
  RETURN_IF_ERROR(db.Replace(f.ut, v[kUt]));
  RETURN_IF_ERROR(db.Replace(f.pmid, v[kPm]));
  RETURN_IF_ERROR(db.Replace(f.rp, v[kRp]));
  RETURN_IF_ERROR(db.Replace(f.de, v[kDe]));
  // "n" followed by the record number without blanks; the field keeps 8.
  std::string key = "n";
  key += text::Ltrim(text::Str(text::Whole(record_number)));
  RETURN_IF_ERROR(db.Replace(f.nr, key));
  RETURN_IF_ERROR(
      db.Replace(f.nref, text::Val(text::Ltrim(text::Trim(v[kNr]))).value));
  RETURN_IF_ERROR(db.Replace(f.ga, text::Trim(v[kGa])));
  RETURN_IF_ERROR(db.Replace(f.z9, text::Val(v[kZ9]).value));
  RETURN_IF_ERROR(db.Replace(f.u1, text::Val(v[kU1]).value));
  RETURN_IF_ERROR(db.Replace(f.u2, text::Val(v[kU2]).value));
  return db.Replace(f.doi, text::Trim(v[kDi]));
}

}  // namespace

Status AssembleCoreRecords(Context& ctx) {
  tablestore::Workspace& db = ctx.db;

  db.Select(kCoreArea);
  RETURN_IF_ERROR(db.Use("core"));
  RETURN_IF_ERROR(db.Zap());
  CoreFields core;
  RETURN_IF_ERROR(ResolveCoreFields(db, &core));

  RecordWalker lines(ctx, RecordWalker::Core::kNone);
  RETURN_IF_ERROR(lines.Open());
  RETURN_IF_ERROR(lines.Start());

  // One row per record. The inner loop stops on the next "PT " line without
  // leaving it; everything up to the end of the table belongs to the last
  // record.
  std::array<std::string, kSlotCount> values;
  while (!lines.AtEnd()) {
    for (std::string& value : values) value.assign(1, ' ');
    while (!lines.AtRecordStart() && !lines.AtEnd()) {
      std::size_t slot = SlotOf(lines.Tag());
      if (slot != kSlotCount) {
        values[slot].assign(lines.Text());
        if (slot == kRp)
          values[slot] = text::Strtran(values[slot], kSplitMarker, "");
      }
      RETURN_IF_ERROR(lines.Next());
    }

    db.Select(kCoreArea);
    RETURN_IF_ERROR(db.Append());
    RETURN_IF_ERROR(WriteRow(db, core, values, lines.record_number()));

    if (!lines.AtRecordStart()) break;
    RETURN_IF_ERROR(lines.Next());
  }

  // The tables are closed by the clear all that follows too.
  return db.CloseAll();
}

}  // namespace wos
