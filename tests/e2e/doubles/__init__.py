"""Test doubles that stand in for the desktop on the private session bus."""
