"""Common English words the benchmarks draw their generated prose from."""

COMMON_WORDS = """the of and to in is was that for it as with be on by this are from at or an which have not has were they
their but been one more also all new can other would there about than some into only its time may over after most
these first when any could such many made then them two years used like well between where system model answer
result data value number report because while should each both same during under three however those without
through before against within since another several large small high low long early later second third state city
country river company government market water energy power light sound music people family history science
research study method process service product design network software""".split()
