#!/usr/bin/env python3
"""Writes a generated Scopus CSV export of about MB megabytes, in the 2023
layout (every field quoted, authors separated by ";", a UTF-8 BOM), for
bench/convert_run.sh.

Usage: bench/gen_scopus.py MB OUTFILE [--seed N]

The same MB and seed give the same bytes. Records look like real ones in
size and shape: 2 to 9 authors with full names and ids, 1 to 5
affiliations written department first, authors linked to them, an
abstract of some 1,200 characters, keywords, 15 to 60 references, a
correspondence address; a DOI and an EID of their own.
"""
import csv
import random
import sys

HEADER = [
    "Authors", "Author full names", "Author(s) ID", "Title", "Year",
    "Source title", "Volume", "Issue", "Art. No.", "Page start", "Page end",
    "Page count", "Cited by", "DOI", "Link", "Affiliations",
    "Authors with affiliations", "Abstract", "Author Keywords",
    "Index Keywords", "Molecular Sequence Numbers", "Chemicals/CAS",
    "Tradenames", "Manufacturers", "Funding Details", "Funding Texts",
    "References", "Correspondence Address", "Editors", "Publisher",
    "Sponsors", "Conference name", "Conference date", "Conference location",
    "Conference code", "ISSN", "ISBN", "CODEN", "PubMed ID",
    "Language of Original Document", "Abbreviated Source Title",
    "Document Type", "Publication Stage", "Open Access", "Source", "EID",
]

SURNAMES = ["Smith", "Wang", "Li", "Zhang", "Müller", "García", "Rossi",
            "Kim", "Nguyen", "Silva", "Kowalski", "Novak", "Yilmaz", "Sato",
            "Dubois", "Ivanov", "Okafor", "Johansson", "Papadopoulos",
            "Chen", "Kumar", "Fernández", "Schmidt", "Jensen", "Moreau"]
GIVEN = ["John", "Wei", "Maria", "Anna", "Pierre", "Hiroshi", "Olga",
         "Ahmed", "Lucía", "Jan", "Mehmet", "Kofi", "Sara", "Minh", "Lars"]
UNITS = ["Department of Computer Science", "School of Engineering",
         "Faculty of Medicine", "Department of Physics",
         "Institute of Botany", "College of Agriculture",
         "State Key Laboratory of Crop Biology", "Division of Cardiology",
         "Department of Economics", "Centre for Climate Research"]
ORGS = [("University of Florida", "Gainesville, FL", "United States"),
        ("Tsinghua University", "Beijing", "China"),
        ("Chinese Academy of Sciences", "Beijing", "China"),
        ("University of Oxford", "Oxford", "United Kingdom"),
        ("Universidade de São Paulo", "São Paulo", "Brazil"),
        ("Technische Universität München", "Munich", "Germany"),
        ("Université Paris-Saclay", "Orsay", "France"),
        ("Kyoto University", "Kyoto", "Japan"),
        ("University of Cape Town", "Cape Town", "South Africa"),
        ("Indian Institute of Technology Delhi", "New Delhi", "India"),
        ("Seoul National University", "Seoul", "South Korea"),
        ("Max Planck Institute for Astronomy", "Heidelberg", "Germany"),
        ("Universidad Nacional Autónoma de México", "Mexico City",
         "Mexico"),
        ("University of Melbourne", "Melbourne", "Australia"),
        ("Middle East Technical University", "Ankara", "Türkiye")]
WORDS = ("analysis model network data effect growth soil climate patient "
         "method system learning impact energy policy water health risk "
         "survey structure process design control signal crop yield").split()
SOURCES = ["Journal of Informetrics", "Scientometrics", "PLoS ONE",
           "Nature Communications", "Computers and Electronics in "
           "Agriculture", "Science of the Total Environment"]


def sentence(rng, n):
    return " ".join(rng.choice(WORDS) for _ in range(n)).capitalize()


def initials(given):
    return given[0] + "."


def record(rng, number):
    n_authors = rng.randint(2, 9)
    people = [(rng.choice(SURNAMES), rng.choice(GIVEN))
              for _ in range(n_authors)]
    ids = [str(rng.randint(10**10, 6 * 10**10)) for _ in people]
    short = [f"{s} {initials(g)}" for s, g in people]
    full = [f"{s}, {g} ({i})" for (s, g), i in zip(people, ids)]
    affiliations = []
    for _ in range(rng.randint(1, 5)):
        org, city, country = rng.choice(ORGS)
        affiliations.append(f"{rng.choice(UNITS)}, {org}, {city}, {country}")
    with_affiliations = []
    for name in short:
        mine = rng.sample(affiliations, rng.randint(1, min(2, len(affiliations))))
        with_affiliations.append(name + ", " + ", ".join(mine))
    year = rng.randint(1995, 2024)
    doi = f"10.{rng.randint(1000, 9999)}/gen.{number}"
    eid = f"2-s2.0-{85000000000 + number}"
    refs = []
    for _ in range(rng.randint(15, 60)):
        authors = ", ".join(f"{rng.choice(SURNAMES)} {rng.choice('ABCDEFGHJK')}."
                            for _ in range(rng.randint(1, 4)))
        refs.append(f"{authors}, {sentence(rng, 8)}, {rng.choice(SOURCES)}, "
                    f"{rng.randint(1, 80)}, pp. {rng.randint(1, 900)}-"
                    f"{rng.randint(901, 999)}, ({rng.randint(1960, 2024)})")
    first = people[0]
    return [
        "; ".join(short), "; ".join(full), "; ".join(ids),
        sentence(rng, rng.randint(6, 16)), str(year), rng.choice(SOURCES),
        str(rng.randint(1, 120)), str(rng.randint(1, 12)), "",
        str(rng.randint(1, 900)), str(rng.randint(901, 1999)), "",
        str(rng.randint(0, 300)), doi,
        f"https://www.scopus.com/inward/record.uri?eid={eid}&partnerID=40",
        "; ".join(affiliations), "; ".join(with_affiliations),
        ". ".join(sentence(rng, 14) for _ in range(10)) + ".",
        "; ".join(sentence(rng, 2) for _ in range(rng.randint(3, 6))),
        "; ".join(sentence(rng, 2) for _ in range(rng.randint(4, 12))),
        "", "", "", "", "", "", "; ".join(refs),
        f"{initials(first[1])} {first[0]}; {affiliations[0]}; email: "
        f"author{number}@example.org",
        "", "Generated Press", "", "", "", "", "", "", "", "", "",
        "English", "", rng.choice(["Article", "Review", "Conference Paper"]),
        "Final", "", "Scopus", eid,
    ]


def main(argv):
    if len(argv) < 2:
        sys.exit("usage: gen_scopus.py MB OUTFILE [--seed N]")
    target = float(argv[0]) * 1024 * 1024
    seed = int(argv[argv.index("--seed") + 1]) if "--seed" in argv else 1
    rng = random.Random(seed)
    with open(argv[1], "w", encoding="utf-8", newline="") as f:
        f.write("\ufeff")
        writer = csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator="\n")
        writer.writerow(HEADER)
        number = 0
        while f.tell() < target:
            number += 1
            writer.writerow(record(rng, number))


if __name__ == "__main__":
    main(sys.argv[1:])
