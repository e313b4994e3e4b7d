"""How long each end-to-end test takes, for splitting the tests into shards of equal time.

durations.json beside this file holds the seconds each test took in a full run (set-up and
tear-down included). `python3 tests/e2e/durations.py FILE...` merges the files the shards of a
run wrote (NORAVEL_E2E_DURATIONS_OUT) into it: `make e2e-durations` after a `make test`."""
from __future__ import annotations

import json
import statistics
import sys
from pathlib import Path

TABLE = Path(__file__).with_name("durations.json")


def load(path: Path = TABLE) -> dict[str, float]:
    return json.loads(path.read_text()) if path.exists() else {}


def split(names: list[str], durations: dict[str, float], count: int) -> list[list[str]]:
    """Longest test first, each to the shard with the least time so far. A test not in the table
    counts as the median test. Each shard keeps the order of `names`."""
    known = [durations[n] for n in names if n in durations]
    default = statistics.median(known) if known else 1.0
    totals = [0.0] * count
    shard_of: dict[str, int] = {}
    for name in sorted(names, key=lambda n: (-durations.get(n, default), n)):
        lightest = totals.index(min(totals))
        totals[lightest] += durations.get(name, default)
        shard_of[name] = lightest
    return [[n for n in names if shard_of[n] == i] for i in range(count)]


def main(files: list[str]) -> None:
    table = load()
    for f in files:
        table.update(load(Path(f)))
    TABLE.write_text(json.dumps(dict(sorted(table.items())), indent=1, ensure_ascii=False) + "\n")
    print(f"{TABLE}: {len(table)} tests, {sum(table.values()) / 60:.1f} min in all")


if __name__ == "__main__":
    main(sys.argv[1:])
