"""The timing rules the benchmark scripts share."""
import statistics
import time


def median_seconds(action, runs):
    """Calls `action` `runs` times and returns the median duration in seconds."""
    samples = []
    for _ in range(runs):
        start = time.perf_counter()
        action()
        samples.append(time.perf_counter() - start)
    return statistics.median(samples)


def total_seconds(action, repeat=1):
    """The wall time of `repeat` back-to-back calls of `action`: for calls too short to time one by one."""
    start = time.perf_counter()
    for _ in range(repeat):
        action()
    return time.perf_counter() - start


def timed(action):
    """Calls `action` once; returns its result and the seconds the call took."""
    start = time.perf_counter()
    result = action()
    return result, time.perf_counter() - start
