import pytest
from hypothesis import settings

import vexhold_kernel as vk

# The sanitizer stage of CI runs everything several times slower; wall-clock deadlines would only measure that.
settings.register_profile("sanitized", deadline=None)


@pytest.fixture(scope="session")
def panic_exception():
    """The binding layer's fault exception. It is not exported, so a refused malformed box fetches its type."""
    try:
        vk.rust_sphere_intersects_aabb((0.0, 0.0, 0.0), 1.0, (1.0, 0.0, 0.0), (0.0, 1.0, 1.0))
    except BaseException as error:  # noqa: BLE001 - the type is what is being found
        assert type(error).__name__ == "PanicException" and not isinstance(error, Exception)
        return type(error)
    raise AssertionError("an inverted box was accepted")
