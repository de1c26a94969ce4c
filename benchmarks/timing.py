"""The timing rule every benchmark script shares: the median wall time of repeated calls."""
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
