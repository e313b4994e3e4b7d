"""What the app actually plays: a private PulseAudio server whose only output is a null sink,
and a recorder of that sink's monitor. Apps started with `env` (PULSE_SERVER) play into it."""
from __future__ import annotations

import array
import os
import subprocess
import time
from pathlib import Path

import harness

RATE = 16000  # mono, signed 16-bit


class SoundCapture:
    def __init__(self, folder: Path):
        folder.mkdir(parents=True, exist_ok=True)
        folder.chmod(0o700)
        self.folder = folder
        socket = folder / "native"
        own = dict(os.environ, HOME=str(folder), XDG_RUNTIME_DIR=str(folder), XDG_CONFIG_HOME=str(folder))
        self.env = {"PULSE_SERVER": f"unix:{socket}"}
        self._log = open(folder / "pulseaudio.log", "wb")
        # No default script, no exit when idle: just the socket and a sink that plays nowhere.
        self.server = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes", "--log-target=stderr",
             f"--load=module-native-protocol-unix auth-anonymous=1 socket={socket}",
             "--load=module-null-sink sink_name=capture"],
            env=own, stdout=self._log, stderr=subprocess.STDOUT)
        harness.wait_for(self._answers, timeout=15, what="PulseAudio server")
        self.recorder: subprocess.Popen | None = None

    def _answers(self) -> bool:
        if self.server.poll() is not None:
            raise RuntimeError(f"pulseaudio ended: {(self.folder / 'pulseaudio.log').read_text()}")
        return subprocess.run(["pactl", "info"], env=dict(os.environ, **self.env),
                              capture_output=True).returncode == 0

    def record(self) -> float:
        """Starts recording the sink's monitor; returns the wall-clock time of the first sample."""
        self._raw = self.folder / "capture.raw"
        self.recorder = subprocess.Popen(
            ["parec", "-d", "capture.monitor", "--raw", "--format=s16le", f"--rate={RATE}",
             "--channels=1", "--latency-msec=20", str(self._raw)],
            env=dict(os.environ, **self.env))
        harness.wait_for(lambda: self._raw.exists() and self._raw.stat().st_size > 0, timeout=10,
                         what="the recorder's first samples")
        # The monitor runs continuously (silence included): sample i is at started + i / RATE.
        self.started = time.time() - self._raw.stat().st_size / 2 / RATE
        return self.started

    def stop_recording(self) -> array.array:
        assert self.recorder is not None
        self.recorder.terminate()
        self.recorder.wait(timeout=10)
        self.recorder = None
        samples = array.array("h")
        samples.frombytes(self._raw.read_bytes()[: self._raw.stat().st_size // 2 * 2])
        return samples

    def close(self):
        if self.recorder:
            self.recorder.kill()
            self.recorder.wait()
        self.server.terminate()
        try:
            self.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()
        self._log.close()


def window(samples: array.array, start: float, end: float) -> array.array:
    """The samples between two offsets in seconds from the first one."""
    return samples[max(0, int(start * RATE)): max(0, int(end * RATE))]


def peak(samples: array.array) -> int:
    return max((abs(s) for s in samples), default=0)


def loud_blocks(samples: array.array, threshold: int = 1000) -> list[array.array]:
    """The 10 ms blocks whose peak is above `threshold`."""
    size = RATE // 100
    blocks = (samples[i:i + size] for i in range(0, len(samples) - size + 1, size))
    return [b for b in blocks if peak(b) > threshold]


def frequency(samples: array.array) -> float:
    """Dominant frequency of a steady tone, from the zero crossings of its loud blocks."""
    blocks = loud_blocks(samples)
    crossings = sum(1 for b in blocks for x, y in zip(b, b[1:]) if (x < 0) != (y < 0))
    seconds = sum(len(b) for b in blocks) / RATE
    return crossings / 2 / seconds if seconds else 0.0
