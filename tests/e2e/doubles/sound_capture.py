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

    def samples(self) -> array.array:
        """What the recorder holds so far (it keeps recording)."""
        samples = array.array("h")
        data = self._raw.read_bytes()
        samples.frombytes(data[: len(data) // 2 * 2])
        return samples

    def stop_recording(self) -> array.array:
        assert self.recorder is not None
        self.recorder.terminate()
        self.recorder.wait(timeout=10)
        self.recorder = None
        return self.samples()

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


BLOCK = RATE // 100  # 10 ms


def decode(path: Path) -> array.array:
    """An audio file decoded as the recorder records: mono, RATE, signed 16-bit."""
    raw = path.with_name(path.name + ".raw")
    subprocess.run(["gst-launch-1.0", "-q", "filesrc", f"location={path}", "!", "decodebin", "!", "audioconvert",
                    "!", "audioresample", "!", f"audio/x-raw,format=S16LE,rate={RATE},channels=1", "!", "filesink",
                    f"location={raw}"], check=True)
    samples = array.array("h")
    data = raw.read_bytes()
    samples.frombytes(data[: len(data) // 2 * 2])
    raw.unlink()
    return samples


def own_silence(path: Path, tones: list[int]) -> tuple[float, float]:
    """Seconds of silence before and after the one tone in an audio file (an MP3 encoder's delay
    and padding), as tones_heard finds them in the file decoded at the recording's rate."""
    samples = decode(path)
    heard = tones_heard(samples, tones)
    assert len(heard) == 1, f"{path.name} decodes to {heard}"
    _, start, end = heard[0]
    return start, len(samples) / RATE - end


def quiet_stretches(samples: array.array, loud: int = 1000) -> list[tuple[float, float]]:
    """Each silence between two sounds in a recording: (seconds of sound before it since the
    previous silence, seconds of silence), to the nearest 10 ms block."""
    stretches = []
    sound = quiet = 0  # blocks, counted from the first loud one
    heard = False
    for i in range(0, len(samples) - BLOCK + 1, BLOCK):
        if peak(samples[i:i + BLOCK]) > loud:
            if quiet:
                stretches.append((sound * BLOCK / RATE, quiet * BLOCK / RATE))
                sound = quiet = 0
            sound += 1
            heard = True
        elif heard:
            quiet += 1
    return stretches


def peak(samples: array.array) -> int:
    return max((abs(s) for s in samples), default=0)


def block_frequency(block: array.array) -> float:
    """Frequency of a steady tone from its zero crossings."""
    crossings = sum(1 for x, y in zip(block, block[1:]) if (x < 0) != (y < 0))
    return crossings / 2 / (len(block) / RATE)


def tones_heard(samples: array.array, tones: list[int], loud: int = 1000) -> list[tuple[int, float, float]]:
    """The tones of `tones` heard in a recording, in order: (Hz, first and last second heard).

    Each loud 10 ms block is put to the nearest tone (or none, when it is off by more than 15 %:
    the block where one tone gives way to the next). Runs shorter than 30 ms are such changes, not
    tones. A tone heard again after a break (a drop-out) stays one tone that lasted longer."""
    labels = []
    for i in range(0, len(samples) - BLOCK + 1, BLOCK):
        block = samples[i:i + BLOCK]
        hz = None
        if peak(block) > loud:
            found = block_frequency(block)
            near = min(tones, key=lambda t: abs(found - t))
            hz = near if abs(found - near) < 0.15 * near else None
        labels.append(hz)
    runs: list[list] = []
    for i, hz in enumerate(labels):
        if hz is not None and runs and runs[-1][0] == hz and runs[-1][2] == i:
            runs[-1][2] = i + 1
        elif hz is not None:
            runs.append([hz, i, i + 1])
    heard: list[list] = []
    for hz, first, end in (run for run in runs if run[2] - run[1] >= 3):
        if heard and heard[-1][0] == hz:
            heard[-1][2] = end
        else:
            heard.append([hz, first, end])
    return [(hz, first * BLOCK / RATE, end * BLOCK / RATE) for hz, first, end in heard]
