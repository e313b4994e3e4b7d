"""Fixtures for the doubles; test modules import the ones they use."""
from __future__ import annotations

import pytest

from doubles.desktop import NotificationServer, TrayHost


@pytest.fixture
def tray_host(tmp_path):
    host = TrayHost(tmp_path / "tray-host.json")
    yield host
    host.stop()


@pytest.fixture
def notifications(tmp_path):
    server = NotificationServer(tmp_path / "notifications.json")
    yield server
    server.stop()
