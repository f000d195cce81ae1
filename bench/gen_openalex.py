#!/usr/bin/python3
"""Writes a synthetic OpenAlex works corpus of about MB mebibytes as JSON
Lines (one work a line, as the snapshot stores them), for the converter's
benchmark. Works follow the current schema and its proportions: 1-30
authorships, most with one or two institutions (id, display_name, ror,
country_code, type, lineage) and their affiliations, some with none and
only raw affiliation strings, a corresponding author, an abstract as an
inverted index, 20-60 referenced works, concepts, keywords, topics,
locations and counts by year. The same seed gives the same bytes.

Usage: gen_openalex.py MB OUTFILE [--seed N]
"""

import argparse
import json
import random
import sys

WORDS = ("growth model network analysis climate soil carbon forest species "
         "protein cell gene expression signal dynamic stability response "
         "temperature pressure flow surface energy quantum optical thermal "
         "structure system method effect study data evidence sample the of "
         "and in for with a on by under between across").split()
GIVEN = ("Maria Jian Ahmed Anna Luis Olga Kenji Sarah Pedro Ingrid Wei "
         "Fatima Jean-Pierre Hana Mehmet Priya Tomasz Chloe Ivan Ana").split()
SURNAMES = ("Smith Garcia Wang Li Zhang Müller Rossi Silva Kim Tanaka Novák "
            "Jensen Dubois Kowalski Ivanov Olsen Costa Nguyen Brown Weber "
            "López Martin Yılmaz Khan Sato Cohen Bauer Fischer Moreau").split()
INSTITUTIONS = (
    ("University of California, Berkeley", "US", "education"),
    ("Massachusetts Institute of Technology", "US", "education"),
    ("Chinese Academy of Sciences", "CN", "government"),
    ("Max Planck Institute for Biogeochemistry", "DE", "facility"),
    ("The University of Tokyo", "JP", "education"),
    ("Centre National de la Recherche Scientifique", "FR", "government"),
    ("Universidade de São Paulo", "BR", "education"),
    ("ETH Zurich", "CH", "education"),
    ("University of Oxford", "GB", "education"),
    ("Russian Academy of Sciences", "RU", "government"),
    ("University of Copenhagen", "DK", "education"),
    ("National University of Singapore", "SG", "education"),
    ("University of Toronto", "CA", "education"),
    ("Stanford University", "US", "education"),
    ("University of Cape Town", "ZA", "education"),
    ("Seoul National University", "KR", "education"),
    ("Karolinska Institutet", "SE", "education"),
    ("Indian Institute of Science Bangalore", "IN", "education"),
    ("Pfizer (United States)", "US", "company"),
    ("Helmholtz Centre for Environmental Research", "DE", "facility"),
)
RAW_PLACES = ("Berkeley, CA, USA", "Beijing, China", "Jena, Germany",
              "Paris, France", "Sao Paulo, Brazil", "Oxford, UK")
SOURCES = ("Journal of Ecology", "Nature", "Science", "Physical Review B",
           "PLoS ONE", "Global Change Biology", "Cell", "New Phytologist")
CONCEPTS = ("Biology", "Ecology", "Chemistry", "Physics", "Computer science",
            "Medicine", "Materials science", "Environmental science")

OA = "https://openalex.org/"


def sentence(rng, n):
    return " ".join(rng.choice(WORDS) for _ in range(n))


def institution(rng, index):
    name, country, kind = INSTITUTIONS[index]
    iid = OA + "I%d" % (1000 + index)
    parent = OA + "I%d" % (90000 + index % 5)
    return {"id": iid, "display_name": name,
            "ror": "https://ror.org/0%07x" % (index * 7919),
            "country_code": country, "type": kind,
            "lineage": [iid, parent] if index % 3 == 0 else [iid]}


def work(rng, number):
    wid = "W%d" % (2000000000 + number)
    doi = "10.%d/bench.%d" % (1000 + number % 9000, number)
    authorships = []
    corresponding = rng.randrange(1, 31)
    for position in range(rng.randint(1, 30)):
        given, surname = rng.choice(GIVEN), rng.choice(SURNAMES)
        aid = OA + "A%d" % rng.randrange(5000000000, 5999999999)
        roll = rng.random()
        if roll < 0.1:
            insts, raws = [], ["Dept %s, %s Lab, %s" % (
                rng.choice(WORDS).title(), rng.choice(WORDS).title(),
                rng.choice(RAW_PLACES))]
        else:
            count = 1 if roll < 0.8 else 2
            insts = [institution(rng, rng.randrange(len(INSTITUTIONS)))
                     for _ in range(count)]
            raws = ["Department of %s, %s" % (rng.choice(WORDS).title(),
                                              inst["display_name"])
                    for inst in insts]
        authorships.append({
            "author_position": "first" if position == 0 else "middle",
            "author": {"id": aid, "display_name": given + " " + surname,
                       "orcid": None},
            "institutions": insts,
            "countries": sorted({inst["country_code"] for inst in insts}),
            "is_corresponding": position + 1 == corresponding,
            "raw_author_name": given + " " + surname,
            "raw_affiliation_strings": raws,
            "affiliations": [{"raw_affiliation_string": raw,
                              "institution_ids": [inst["id"]]}
                             for raw, inst in zip(raws, insts)],
        })
    abstract = {}
    for position in range(rng.randint(80, 250)):
        abstract.setdefault(rng.choice(WORDS), []).append(position)
    year = rng.randint(1990, 2025)
    source = rng.choice(SOURCES)
    location = {"is_oa": rng.random() < 0.4,
                "landing_page_url": "https://doi.org/" + doi,
                "pdf_url": None,
                "source": {"id": OA + "S%d" % (100 + SOURCES.index(source)),
                           "display_name": source, "issn_l": "1234-5678",
                           "issn": ["1234-5678"], "type": "journal"},
                "license": None, "version": "publishedVersion"}
    title = sentence(rng, rng.randint(6, 18)).capitalize()
    return {
        "id": OA + wid, "doi": "https://doi.org/" + doi, "title": title,
        "display_name": title, "publication_year": year,
        "publication_date": "%d-%02d-01" % (year, rng.randint(1, 12)),
        "ids": {"openalex": OA + wid, "doi": "https://doi.org/" + doi,
                "mag": wid[1:]},
        "language": "en", "primary_location": location,
        "type": "article" if rng.random() < 0.85 else "review",
        "open_access": {"is_oa": location["is_oa"], "oa_status": "closed"},
        "authorships": authorships,
        "countries_distinct_count": 1, "institutions_distinct_count": 1,
        "corresponding_author_ids": [authorships[min(corresponding,
                                                     len(authorships)) - 1]
                                     ["author"]["id"]],
        "cited_by_count": rng.randint(0, 500),
        "biblio": {"volume": str(rng.randint(1, 300)),
                   "issue": str(rng.randint(1, 12)),
                   "first_page": str(rng.randint(1, 900)),
                   "last_page": str(rng.randint(901, 999))},
        "is_retracted": False, "is_paratext": False,
        "primary_topic": {"id": "https://openalex.org/T10001",
                          "display_name": sentence(rng, 4).title(),
                          "score": 0.99},
        "keywords": [{"id": "https://openalex.org/keywords/k%d" % k,
                      "display_name": sentence(rng, 2), "score": 0.5}
                     for k in range(rng.randint(0, 5))],
        "concepts": [{"id": OA + "C%d" % k, "wikidata": None,
                      "display_name": rng.choice(CONCEPTS), "level": 0,
                      "score": 0.4} for k in range(rng.randint(2, 8))],
        "locations_count": 1, "locations": [location],
        "referenced_works_count": 0,
        "referenced_works": [OA + "W%d" % rng.randrange(10 ** 9, 4 * 10 ** 9)
                             for _ in range(rng.randint(20, 60))],
        "related_works": [OA + "W%d" % rng.randrange(10 ** 9, 4 * 10 ** 9)
                          for _ in range(10)],
        "abstract_inverted_index": abstract,
        "counts_by_year": [{"year": y, "cited_by_count": rng.randint(0, 40)}
                           for y in range(max(year, 2012), 2026)],
        "updated_date": "2025-01-01T00:00:00.000000",
        "created_date": "2016-06-24",
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("mb", type=float)
    parser.add_argument("out")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    target = int(args.mb * 1024 * 1024)
    written, number = 0, 0
    with open(args.out, "wb") as out:
        while written < target:
            w = work(rng, number)
            w["referenced_works_count"] = len(w["referenced_works"])
            line = (json.dumps(w, ensure_ascii=False) + "\n").encode("utf-8")
            out.write(line)
            written += len(line)
            number += 1
    sys.stderr.write("%s: %d works, %d bytes\n" % (args.out, number, written))


if __name__ == "__main__":
    main()
