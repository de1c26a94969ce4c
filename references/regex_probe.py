"""A client of the C++ regex probe (tests/cpp/regex_probe.cpp, built with the C++ tests), which runs the regex
layer with one engine forced: the module itself always lets the layer choose.

VEXHOLD_REGEX_PROBE names a probe other than the one scripts/test.sh builds.
"""
import json
import os
import pathlib
import subprocess

PATH = pathlib.Path(
    os.environ.get("VEXHOLD_REGEX_PROBE", pathlib.Path(__file__).parent.parent / "build/cpp-tests/tests/cpp/regex_probe")
)


class RegexProbe:
    def __init__(self):
        if not PATH.exists():
            raise FileNotFoundError(f"no regex probe at {PATH}: build the C++ tests first (scripts/test.sh does)")
        self._process = subprocess.Popen([str(PATH)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                         encoding="utf-8")

    def ask(self, pattern, text, engine, repeat=None):
        """The reply for `pattern` over `text` on `engine` ("auto", "pcre2" or "linear"): its "spans" in bytes and
        whether it has a PCRE2 form ("pcre2"), or the refusal ("error"); with `repeat`, also the fastest of that
        many runs in "seconds"."""
        request = {"pattern": pattern, "text": text, "engine": engine}
        if repeat is not None:
            request["repeat"] = repeat
        self._process.stdin.write(json.dumps(request) + "\n")
        self._process.stdin.flush()
        return json.loads(self._process.stdout.readline())

    def close(self):
        self._process.stdin.close()
        self._process.wait()
