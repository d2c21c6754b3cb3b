#!/usr/bin/env python3
"""nimbra-text against Python 3 doing the same work, on a generated chat-like file.

Runs `nimbra-text layout` beside str.translate, and `nimbra-text explain` beside the chain of
twelve str.replace calls (longest run first), each on the same file with its output written to a
file; prints the best wall time of three runs of each, the ratio, and checks that both wrote the
same bytes.

usage: compare_with_python.py PATH/TO/nimbra-text [MEGABYTES (default 50)]
"""

import os
import random
import subprocess
import sys
import tempfile
import time

ENGLISH = "qwertyuiop[]asdfghjkl;'zxcvbnm,.QWERTYUIOPASDFGHJKLZXCVBNM/?@#$^&"
UKRAINIAN = 'йцукенгшщзхїфівапролджєячсмитьбюЙЦУКЕНГШЩЗФІВАПРОЛДЯЧСМИТЬ.,"№;:?'

PHRASES_UA = [  # runs of 12 down to 1
    "[ваау, браво бос! браво!]",
    "[52!!!! 52!!! 52!!! ахахаххахах]",
    "[це реально мілашно]",
    "[хахаххахахаххаххах]",
    "[так сильно посміхаюсь, що аж не можу говорити]",
    "[дуже радісно]",
    "[хочу від тебе дітей]",
    "[ах ах ах ах ах ах _тіпа сміх_]",
    "[давай переспимо]",
    "[хочу тебе]",
    "[люблю тебе]",
    "[посмішка]",
]

WORDS = ["ghbdsn", "cdsn", "hello", "world", "ok", "lol", "thanks", "see", "you", "soon",
         "yes", "no", "привіт", "дякую", "добре", "так", "ні", "котик", "сонце", "кава",
         "привет", "спасибо", "хорошо", "руддщ"]

PYTHON_LAYOUT = (
    "import sys\n"
    "t = open(sys.argv[1], encoding='utf-8').read()\n"
    f"table = str.maketrans({ENGLISH!r}, {UKRAINIAN!r})\n"
    "sys.stdout.buffer.write(t.translate(table).encode())\n"
)

PYTHON_EXPLAIN = (
    "import sys\n"
    "t = open(sys.argv[1], encoding='utf-8').read()\n"
    f"for n, phrase in zip(range(12, 0, -1), {PHRASES_UA!r}):\n"
    "    t = t.replace(')' * n, phrase)\n"
    "sys.stdout.buffer.write(t.encode())\n"
)


def chat_text(size):
    """About `size` bytes of lines of words, 30% of them followed by 1 to 15 ')'."""
    rng = random.Random(20250601)
    parts = []
    total = 0
    while total < size:
        line = []
        for _ in range(rng.randint(2, 12)):
            word = rng.choice(WORDS)
            if rng.random() < 0.3:
                word += ")" * rng.randint(1, 15)
            line.append(word)
        text = " ".join(line) + "\n"
        parts.append(text)
        total += len(text.encode())
    return "".join(parts).encode()


def best_of_three(command, output):
    best = None
    for _ in range(3):
        with open(output, "wb") as out:
            start = time.perf_counter()
            subprocess.run(command, stdout=out, check=True)
            elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    tool = os.path.abspath(sys.argv[1])
    megabytes = float(sys.argv[2]) if len(sys.argv) > 2 else 50
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "chat.txt")
        with open(source, "wb") as f:
            f.write(chat_text(int(megabytes * 1_000_000)))
        size = os.path.getsize(source)
        print(f"input: {size / 1e6:.1f} MB of chat-like UTF-8, best of 3 runs each")
        print(f"{'task':<8} {'nimbra-text':>12} {'Python 3':>10} {'ratio':>7}  output")
        failed = False
        for task, script in (("layout", PYTHON_LAYOUT), ("explain", PYTHON_EXPLAIN)):
            ours = os.path.join(work, task + ".nimbra")
            theirs = os.path.join(work, task + ".python")
            t_ours = best_of_three([tool, task, source], ours)
            t_theirs = best_of_three([sys.executable, "-c", script, source], theirs)
            with open(ours, "rb") as a, open(theirs, "rb") as b:
                same = a.read() == b.read()
            failed |= not same
            print(f"{task:<8} {t_ours:>11.3f}s {t_theirs:>9.3f}s {t_theirs / t_ours:>6.1f}x  "
                  f"{os.path.getsize(ours) / 1e6:.1f} MB, {'identical' if same else 'DIFFERENT'}")
        sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
