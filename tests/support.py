"""Helpers shared by the test modules."""
import functools

import vexhold_kernel as vk


@functools.cache
def panic_type():
    """The binding layer's fault exception, which the module does not export: a malformed box provokes it."""
    try:
        vk.rust_sphere_intersects_aabb((0.0, 0.0, 0.0), 1.0, (1.0, 0.0, 0.0), (0.0, 1.0, 1.0))
    except BaseException as error:  # noqa: BLE001 - the type is what is being found
        return type(error)
    raise AssertionError("an inverted box was accepted")
