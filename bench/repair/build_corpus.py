#!/usr/bin/env python3
"""Builds the accuracy corpus of the word-by-word layout repair from real sentences in installed
Debian packages: the Ukrainian translations of manual pages (manpages-uk) and the English pages
they translate, and the Russian translations (manpages-ru). Nothing of it is kept in the
repository; run it before repair_accuracy.

Usage: build_corpus.py [--catalogues | --catalogues-ru | --held-out] OUT_DIR [LINES_PER_LANGUAGE]
Writes OUT_DIR/uk.txt and OUT_DIR/en.txt, one sentence a line, chosen the same way every time,
and OUT_DIR/ru.txt when manpages-ru is installed.
With --catalogues the lines come instead from the installed programs' message catalogues
(/usr/share/locale/uk/LC_MESSAGES/*.mo: the English messages and their Ukrainian translations),
which the repair was never tuned on: an independent check. --catalogues-ru does the same with the
Russian catalogues (OUT_DIR/ru.txt and en.txt, for us,ru).
With --held-out the lines come from the same manual pages but are the next LINES_PER_LANGUAGE of
the same shuffle, so that none of them is a line of the corpus built without it: a second
independent check, of the same kind of text as the corpus the repair is tuned on.
"""
import gettext
import gzip
import pathlib
import random
import re
import sys

UK_ROOT = pathlib.Path("/usr/share/man/uk")
RU_ROOT = pathlib.Path("/usr/share/man/ru")
EN_ROOT = pathlib.Path("/usr/share/man")

ESCAPES = [
    (re.compile(r"\\f(\[[^\]]*\]|\(..|.)"), ""),  # font changes
    (re.compile(r"\\s[-+]?\d"), ""),  # size changes
    (re.compile(r"\\\(em|\\\[em\]"), "—"),
    (re.compile(r"\\\(en|\\\[en\]"), "–"),
    (re.compile(r"\\\(aq|\\\[aq\]"), "'"),
    (re.compile(r"\\\(lq|\\\(rq|\\\[lq\]|\\\[rq\]"), '"'),
    (re.compile(r"\\\(.."), ""),
    (re.compile(r"\\\[[^\]]*\]"), ""),
    (re.compile(r"\\[-e]"), lambda m: "-" if m.group(0) == "\\-" else "\\"),
    (re.compile(r"\\[&|^%:]"), ""),
    (re.compile(r"\\[ ~]"), " "),
]


def text_lines(path):
    try:
        with gzip.open(path, "rt", encoding="utf-8") as page:
            source = page.read()
    except (OSError, UnicodeDecodeError):
        return
    for line in source.splitlines():
        if not line or line[0] in ".'":
            continue
        for pattern, replacement in ESCAPES:
            line = pattern.sub(replacement, line)
        if "\\" in line:
            continue
        line = " ".join(line.split())
        if 20 <= len(line) <= 200 and len(line.split()) >= 3:
            yield line


def letters(line, low, high):
    return sum(1 for c in line if low <= c.lower() <= high)


def is_ukrainian(line):
    cyrillic = sum(1 for c in line if "\u0400" <= c <= "\u04ff")
    latin = letters(line, "a", "z")
    return cyrillic >= 12 and cyrillic >= 3 * latin


def is_russian(line):
    return is_ukrainian(line) and not any(c in "іїєґІЇЄҐ" for c in line)


def is_english(line):
    return letters(line, "a", "z") >= 12 and not any("\u0080" <= c for c in line)


def collect(pages, keep):
    seen = set()
    for page in pages:
        for line in text_lines(page):
            if keep(line) and line not in seen:
                seen.add(line)
    return sorted(seen)


def catalogue_lines(language="uk", keep=is_ukrainian):
    english, ukrainian = set(), set()
    for path in sorted(pathlib.Path(f"/usr/share/locale/{language}/LC_MESSAGES").glob("*.mo")):
        try:
            with open(path, "rb") as catalogue:
                messages = gettext.GNUTranslations(catalogue)._catalog
        except (OSError, UnicodeDecodeError):
            continue
        for msgid, msgstr in messages.items():
            for text, lines in ((msgid, english), (msgstr, ukrainian)):
                if isinstance(text, tuple):
                    text = text[1]
                for line in str(text).splitlines():
                    line = " ".join(line.split())
                    if 20 <= len(line) <= 200 and len(line.split()) >= 3:
                        lines.add(line)
    return sorted(l for l in ukrainian if keep(l)), sorted(l for l in english if is_english(l))


def write_lines(path, lines):
    path.write_text("".join(line + "\n" for line in lines), encoding="utf-8")


def main():
    args = sys.argv[1:]
    options = {"--catalogues", "--catalogues-ru", "--held-out"}
    chosen_options = [arg for arg in args if arg in options]
    args = [arg for arg in args if arg not in options]
    if len(chosen_options) > 1 or not args:
        sys.exit(__doc__)
    option = chosen_options[0] if chosen_options else ""
    out = pathlib.Path(args[0])
    count = int(args[1]) if len(args) > 1 else 1000
    # The held-out lines are the ones right after the corpus's own in the same shuffle.
    first = count if option == "--held-out" else 0
    out.mkdir(parents=True, exist_ok=True)
    chosen = random.Random(16)
    if option.startswith("--catalogues"):
        russian = option == "--catalogues-ru"
        names = ("ru", "en") if russian else ("uk", "en")
        found = catalogue_lines("ru", is_russian) if russian else catalogue_lines()
        for name, lines in zip(names, found):
            chosen.shuffle(lines)
            (out / f"{name}.txt").write_text("\n".join(lines[:count]) + "\n", encoding="utf-8")
            print(f"{name}: {min(count, len(lines))} of {len(lines)} catalogue lines")
        return
    uk_pages = sorted(UK_ROOT.glob("man*/*.gz"))
    if not uk_pages:
        sys.exit("build_corpus.py: no Ukrainian manual pages; install the Debian package manpages-uk")
    en_pages = [EN_ROOT / page.parent.name / page.name for page in uk_pages]
    en_pages = [page for page in en_pages if page.exists()]
    for name, pages, keep in (("uk", uk_pages, is_ukrainian), ("en", en_pages, is_english)):
        lines = collect(pages, keep)
        chosen.shuffle(lines)
        write_lines(out / f"{name}.txt", lines[first : first + count])
        print(f"{name}: {len(lines[first:first + count])} of {len(lines)} lines from {len(pages)} pages")
    ru_pages = sorted(RU_ROOT.glob("man*/*.gz"))
    if not ru_pages:
        print("ru: no Russian manual pages; install the Debian package manpages-ru for them")
        return
    lines = collect(ru_pages, is_russian)
    chosen.shuffle(lines)
    write_lines(out / "ru.txt", lines[first : first + count])
    print(f"ru: {len(lines[first:first + count])} of {len(lines)} lines from {len(ru_pages)} pages")


if __name__ == "__main__":
    main()
