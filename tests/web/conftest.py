import pytest

import harness


def pytest_configure(config):
    missing = [p for p in (harness.WEB / "index.html", harness.WEB / "qtr5.html") if not p.exists()]
    if missing:
        raise pytest.UsageError(f"{missing[0]} is missing: make web first (make test-web does)")


@pytest.fixture(scope="session")
def server():
    s = harness.Server()
    yield s
    s.close()


@pytest.fixture(scope="session")
def driver():
    d = harness.browser()
    yield d
    d.quit()


@pytest.fixture
def page(driver, server):
    """A fresh index.html, ready."""
    harness.open_page(driver, server.url("index.html"))
    return driver
