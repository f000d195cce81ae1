#!/usr/bin/python3
"""Writes a synthetic tagged export of about SIZE bytes for the whole-run
benchmark: records with 10-40 authors (AU and AF lists), C1 address lines
with bracketed author lists, 30-80 cited references, a 1,500-character
abstract on one line, funding texts and the usual single-line fields. The
same seed gives the same bytes.

Usage: gen_export.py SIZE OUT [--seed N] [--crlf]
SIZE takes a suffix K, M or G (powers of 1024), e.g. 25M.
"""

import argparse
import random
import sys

WORDS = ("growth model network analysis climate soil carbon forest species "
         "protein cell gene expression signal dynamic stability response "
         "temperature pressure flow surface energy quantum optical thermal "
         "structure system method effect study data evidence sample").split()
SURNAMES = ("Smith Garcia Wang Li Zhang Muller Rossi Silva Kim Tanaka Novak "
            "Jensen Dubois Kowalski Ivanov Olsen Costa Nguyen Brown Weber "
            "Lopez Martin Yilmaz Khan Sato Cohen Bauer Fischer Moreau").split()
INSTITUTIONS = ("Univ Calif Berkeley", "MIT", "Chinese Acad Sci",
                "Max Planck Inst Biogeochem", "Univ Tokyo", "CNRS",
                "Univ Sao Paulo", "ETH", "Univ Oxford", "Russian Acad Sci",
                "Univ Copenhagen", "Natl Univ Singapore", "Univ Toronto",
                "Stanford Univ", "Univ Cape Town", "Seoul Natl Univ")
PLACES = ("Berkeley, CA 94720 USA", "Cambridge, MA 02139 USA",
          "Beijing 100101, Peoples R China", "D-07745 Jena, Germany",
          "Tokyo 1138654, Japan", "F-75016 Paris, France",
          "BR-05508 Sao Paulo, Brazil", "CH-8092 Zurich, Switzerland",
          "Oxford OX1 2JD, England", "Moscow 119991, Russia",
          "DK-1165 Copenhagen, Denmark", "Singapore 119077, Singapore",
          "Toronto, ON M5S 1A1, Canada", "Stanford, CA 94305 USA",
          "ZA-7700 Rondebosch, South Africa", "Seoul 08826, South Korea")
JOURNALS = ("J ECOL", "NATURE", "SCIENCE", "PHYS REV B", "PLOS ONE",
            "GLOBAL CHANGE BIOL", "J AM CHEM SOC", "CELL", "NEW PHYTOL")
CATEGORIES = ("Ecology", "Plant Sciences", "Physics, Applied",
              "Chemistry, Multidisciplinary", "Biochemistry & Molecular "
              "Biology", "Multidisciplinary Sciences", "Forestry")


def words(rng, n):
    return " ".join(rng.choice(WORDS) for _ in range(n))


def wrapped(tag, items, sep="; ", width=72):
    """A tag line and continuation lines holding `items` joined by `sep`."""
    lines, line = [], ""
    for item in items:
        piece = item if not line else sep + item
        if line and len(line) + len(piece) > width:
            lines.append(line + sep.rstrip())
            line = item
        else:
            line += piece
    lines.append(line)
    return [tag + lines[0]] + ["   " + more for more in lines[1:]]


def record(rng, number):
    out = ["PT J"]
    n_authors = rng.randint(10, 40)
    people = []
    for _ in range(n_authors):
        surname = rng.choice(SURNAMES)
        given = "".join(rng.choice("ABCDEFGHJKLMNPRSTW")
                        for _ in range(rng.randint(1, 2)))
        full = surname + ", " + " ".join(c + "." for c in given)
        people.append((surname + ", " + given, full))
    out.append("AU " + people[0][0])
    out += ["   " + p[0] for p in people[1:]]
    out.append("AF " + people[0][1])
    out += ["   " + p[1] for p in people[1:]]
    out += wrapped("TI ", words(rng, rng.randint(8, 25)).split(" "), " ")
    journal = rng.choice(JOURNALS)
    out.append("SO " + journal.replace("J ", "JOURNAL OF "))
    out.append("LA English")
    out.append("DT Article")
    out += wrapped("DE ", [words(rng, 2) for _ in range(rng.randint(3, 8))])
    out += wrapped("ID ", [words(rng, 2).upper()
                           for _ in range(rng.randint(3, 10))])
    abstract = words(rng, 260)[:1500]
    out.append("AB " + abstract)
    # Addresses: each names a bracketed group of the record's authors.
    n_addresses = rng.randint(1, max(1, n_authors // 3))
    c1 = []
    for i in range(n_addresses):
        group = rng.sample(people, rng.randint(1, min(6, n_authors)))
        k = rng.randrange(len(INSTITUTIONS))
        c1.append("[%s] %s, Dept %s, %s." % (
            "; ".join(p[1] for p in group), INSTITUTIONS[k],
            rng.choice(WORDS).capitalize(), PLACES[k]))
    out.append("C1 " + c1[0])
    out += ["   " + line for line in c1[1:]]
    k = rng.randrange(len(INSTITUTIONS))
    out.append("RP %s (reprint author), %s, %s." % (
        people[0][0], INSTITUTIONS[k], PLACES[k]))
    out.append("EM " + "; ".join("%s@example.org" % p[0].split(",")[0].lower()
                                 for p in people[:rng.randint(1, 3)]))
    out += wrapped("FU ", ["%s Foundation [%d]" % (rng.choice(WORDS).title(),
                                                   rng.randint(1000, 99999))
                           for _ in range(rng.randint(1, 4))])
    out += wrapped("FX ", words(rng, rng.randint(20, 60)).split(" "), " ")
    refs = []
    for _ in range(rng.randint(30, 80)):
        year = rng.randint(1950, 2020)
        ref = "%s %s, %d, %s, V%d, P%d" % (
            rng.choice(SURNAMES), rng.choice("ABCDEFGH"), year,
            rng.choice(JOURNALS), rng.randint(1, 300), rng.randint(1, 9999))
        if rng.random() < 0.6:
            ref += ", DOI 10.%d/%s.%d" % (
                rng.randint(1000, 9999), rng.choice(WORDS),
                rng.randint(1, 10**6))
        refs.append(ref)
    out.append("CR " + refs[0])
    out += ["   " + r for r in refs[1:]]
    out.append("NR %d" % len(refs))
    out.append("TC %d" % rng.randint(0, 5000))
    out.append("Z9 %d" % rng.randint(0, 5000))
    out.append("U1 %d" % rng.randint(0, 50))
    out.append("U2 %d" % rng.randint(0, 200))
    out.append("PU ELSEVIER SCIENCE BV")
    out.append("SN %04d-%04d" % (rng.randint(0, 9999), rng.randint(0, 9999)))
    out.append("J9 " + journal)
    out.append("PD %s" % rng.choice(("JAN", "FEB", "MAR", "APR", "MAY")))
    out.append("PY %d" % rng.randint(1990, 2024))
    out.append("VL %d" % rng.randint(1, 500))
    out.append("IS %d" % rng.randint(1, 12))
    out.append("BP %d" % rng.randint(1, 900))
    out.append("EP %d" % rng.randint(901, 2000))
    out.append("DI 10.%d/j.x.%d" % (rng.randint(1000, 9999), number))
    out.append("PG %d" % rng.randint(1, 40))
    out += wrapped("WC ", rng.sample(CATEGORIES, rng.randint(1, 3)))
    out.append("SC " + rng.choice(CATEGORIES))
    out.append("GA " + "".join(rng.choice("ABCDEFGHJKLMNPQRSTUVWXYZ0123456789")
                               for _ in range(5)))
    out.append("UT WOS:%015d" % number)
    out.append("ER")
    out.append("")
    return out


def parse_size(text):
    scale = {"K": 1024, "M": 1024 ** 2, "G": 1024 ** 3}
    if text[-1:].upper() in scale:
        return int(float(text[:-1]) * scale[text[-1].upper()])
    return int(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("size")
    parser.add_argument("out")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--crlf", action="store_true")
    args = parser.parse_args()
    target = parse_size(args.size)
    rng = random.Random(args.seed)
    end = "\r\n" if args.crlf else "\n"
    written = 0
    number = 0
    with open(args.out, "w", encoding="ascii", newline="") as f:
        header = ("FN Clarivate Analytics Web of Science" + end + "VR 1.0" +
                  end)
        f.write(header)
        written += len(header)
        while written < target:
            number += 1
            text = end.join(record(rng, number)) + end
            f.write(text)
            written += len(text)
        f.write("EF" + end)
    print("%s: %d records, %d bytes" % (args.out, number, written + 4),
          file=sys.stderr)


if __name__ == "__main__":
    main()
