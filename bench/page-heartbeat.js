// Evaluated in the page by the benchmarks: a heartbeat on the main thread, one message task
// after another, that keeps the longest gap between two beats (the longest stretch in which the
// page could not answer). window.__heartbeat.take() returns that gap and starts a new stretch;
// stop() ends the beat.
(() => {
  let worst = 0;
  let last = performance.now();
  let beating = true;
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    const now = performance.now();
    worst = Math.max(worst, now - last);
    last = now;
    if (beating) setTimeout(() => channel.port2.postMessage(null), 0);
  };
  channel.port2.postMessage(null);
  window.__heartbeat = {
    take() {
      const gap = worst;
      worst = 0;
      return gap;
    },
    stop() {
      beating = false;
    },
  };
})();
