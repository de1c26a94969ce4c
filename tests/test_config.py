import json
import math

import pytest

from vexhold_kernel import VexholdConfig

DEFAULTS = {
    "coherence_threshold": 0.6,
    "hard_limit": 0.5,
    "soft_limit": 0.7,
    "w_logic": 0.6,
    "w_fact": 0.4,
    "window_size": 10,
    "window_threshold": 0.55,
    "trend_window": 5,
    "trend_threshold": 0.15,
    "history_window": 5,
    "deadline_ms": 50,
    "logit_entropy_limit": 1.2,
}


def test_defaults_and_repr():
    assert repr(VexholdConfig()) == "VexholdConfig(threshold=0.6, hard_limit=0.5, deadline_ms=50)"
    assert repr(VexholdConfig(coherence_threshold=1, hard_limit=0.0, deadline_ms=7)) == (
        "VexholdConfig(threshold=1, hard_limit=0, deadline_ms=7)"
    )


def test_text_signature_lists_every_field_with_its_default():
    expected = ", ".join(f"{k}={v}" for k, v in DEFAULTS.items())
    assert VexholdConfig.__text_signature__ == f"({expected})"
    assert VexholdConfig.__doc__ == "Python-visible configuration for the Vexhold Kernel."
    assert VexholdConfig.from_json.__doc__ == "Construct from JSON string."


@pytest.mark.parametrize(
    "overrides, message",
    [
        ({"w_logic": 0.7}, "w_logic + w_fact must equal 1.0, got 0.7 + 0.4 = 1.1"),
        ({"coherence_threshold": math.nan}, "coherence_threshold must be in [0, 1], got NaN"),
        ({"coherence_threshold": 2.0, "window_size": 0}, "coherence_threshold must be in [0, 1], got 2"),
        ({"hard_limit": -0.5}, "hard_limit must be in [0, 1], got -0.5"),
        ({"window_size": 0}, "window_size must be >= 1, got 0"),
        ({"trend_window": 1}, "trend_window must be >= 2, got 1"),
        ({"trend_threshold": 0.0}, "trend_threshold must be > 0, got 0"),
        ({"trend_threshold": -1e20}, "trend_threshold must be > 0, got -100000000000000000000"),
        ({"deadline_ms": 0}, "deadline_ms must be > 0"),
    ],
)
def test_validation_reports_the_first_failing_check(overrides, message):
    with pytest.raises(ValueError) as caught:
        VexholdConfig(**overrides)
    assert str(caught.value) == "config error: " + message
    assert type(caught.value) is ValueError


@pytest.mark.parametrize(
    "overrides",
    [
        {"w_logic": 0.6000000001},
        {"w_logic": math.nan},
        {"trend_threshold": math.nan},
        {"w_logic": 1e6, "w_fact": 1.0 - 1e6},
        {"soft_limit": math.inf, "window_threshold": math.nan, "history_window": 0, "logit_entropy_limit": -math.inf},
        {"window_size": 2**64 - 1},
    ],
)
def test_values_that_validation_accepts(overrides):
    VexholdConfig(**overrides)


@pytest.mark.parametrize(
    "field, value, error",
    [
        ("window_size", 1.5, TypeError),
        ("window_size", -1, OverflowError),
        ("deadline_ms", 2**64, OverflowError),
        ("hard_limit", "0.5", TypeError),
    ],
)
def test_conversion_errors_come_before_validation_and_name_the_parameter(field, value, error):
    with pytest.raises(error) as caught:
        VexholdConfig(coherence_threshold=5.0, **{field: value})
    if hasattr(caught.value, "__notes__"):
        assert caught.value.__notes__ == [f"while processing '{field}'"]


def test_from_json_object_and_array_forms():
    assert repr(VexholdConfig.from_json(json.dumps(DEFAULTS))) == repr(VexholdConfig())
    assert repr(VexholdConfig.from_json(json.dumps(list(DEFAULTS.values())))) == repr(VexholdConfig())
    extra = dict(DEFAULTS, unknown={"nested": [1, {"deep": None}]}, coherence_threshold=0.25)
    assert repr(VexholdConfig.from_json(f" \n\t{json.dumps(extra)}\r\n")) == (
        "VexholdConfig(threshold=0.25, hard_limit=0.5, deadline_ms=50)"
    )
    # Integers are accepted for float fields.
    assert repr(VexholdConfig.from_json(json.dumps(dict(DEFAULTS, hard_limit=1)))).endswith("hard_limit=1, deadline_ms=50)")


def without(key):
    return json.dumps({k: v for k, v in DEFAULTS.items() if k != key})


@pytest.mark.parametrize(
    "text, detail",
    [
        (without("deadline_ms"), "missing field `deadline_ms`"),
        (without("coherence_threshold"), "missing field `coherence_threshold`"),
        ('{"w_logic": 0.6, "w_logic": 0.6}', "duplicate field `w_logic`"),
        (json.dumps(list(DEFAULTS.values())[:11]), "struct VexholdConfig with 12 elements"),
        (json.dumps(list(DEFAULTS.values()) + [1]), "struct VexholdConfig with 12 elements"),
        (json.dumps(dict(DEFAULTS, window_size=-1)), "integer `-1`"),
        (json.dumps(dict(DEFAULTS, window_size=1.5)), "floating point `1.5`"),
        (json.dumps(dict(DEFAULTS, window_size=2**64)), "expected u64"),
        (json.dumps(dict(DEFAULTS, hard_limit="0.5")), 'string "0.5"'),
        (json.dumps(dict(DEFAULTS, hard_limit=None)), "null"),
        (json.dumps(dict(DEFAULTS, hard_limit=[0.5])), "sequence"),
        ("5", "expected struct VexholdConfig"),
        ("", ""),
        ("{", ""),
        (json.dumps(DEFAULTS) + " x", ""),
        ('{"hard_limit": 1e999}', ""),
    ],
)
def test_from_json_failures_carry_the_parse_prefix_and_a_position(text, detail):
    with pytest.raises(ValueError) as caught:
        VexholdConfig.from_json(text)
    message = str(caught.value)
    assert message.startswith("config error: JSON parse error: ")
    assert detail in message
    assert " at line " in message and " column " in message


@pytest.mark.parametrize(
    "text, detail, position",
    [
        # A quote of the last bytes read can stop inside a character: the cut byte is replaced.
        ("é", "last read: '\ufffd'", "line 1 column 1"),
        ("[1,€]", "last read: '1,\ufffd'", "line 1 column 4"),
        ("\n\U0001d7d8", "last read: '<U+000A>\ufffd'", "line 2 column 1"),
        # A decoded NUL inside a quoted string does not end the message.
        ('["\\u0000"]', 'invalid type: string "\x00", expected f64', "line 1 column 9"),
        ('{"hard_limit": "a\\u0000b\\ud83d\\ude00"}', 'string "a\x00b\U0001f600", expected f64', "line 1 column 37"),
        # JSON allows only space, tab, line feed and carriage return around the value, so a byte-order mark is
        # an invalid character, and so is any other character that starts with the mark's first byte.
        ("\ufeff" + json.dumps(DEFAULTS), "invalid literal; last read: '\ufffd'", "line 1 column 1"),
        ("\ufeff", "invalid literal; last read: '\ufffd'", "line 1 column 1"),
        ("！", "invalid literal; last read: '\ufffd'", "line 1 column 1"),
        (" \ufeff" + json.dumps(DEFAULTS), "invalid literal", "line 1 column 2"),
    ],
)
def test_from_json_failures_quoting_non_ascii_or_nul_stay_whole_value_errors(text, detail, position):
    with pytest.raises(ValueError) as caught:
        VexholdConfig.from_json(text)
    assert type(caught.value) is ValueError
    message = str(caught.value)
    assert message.startswith("config error: JSON parse error: ")
    assert detail in message
    assert message.endswith(" at " + position)


def test_from_json_accepts_non_ascii_and_nul_where_they_are_skipped():
    extra = dict(DEFAULTS, **{"é\u0000": "ü\u0000€", "\U0001f600": ["\ufeff"]})
    assert repr(VexholdConfig.from_json(json.dumps(extra, ensure_ascii=False))) == repr(VexholdConfig())
    assert repr(VexholdConfig.from_json(json.dumps(extra))) == repr(VexholdConfig())


def test_from_json_reports_the_position_of_a_missing_field():
    text = '{\n"a": 1\n}'
    message = str(pytest.raises(ValueError, VexholdConfig.from_json, text).value)
    assert message == "config error: JSON parse error: missing field `coherence_threshold` at line 3 column 1"


def test_from_json_validates_after_parsing():
    with pytest.raises(ValueError, match=r"^config error: trend_window must be >= 2, got 1$"):
        VexholdConfig.from_json(json.dumps(dict(DEFAULTS, trend_window=1)))


def test_from_json_takes_only_text():
    with pytest.raises(TypeError, match="'bytes' object is not an instance of 'str'"):
        VexholdConfig.from_json(b"{}")
