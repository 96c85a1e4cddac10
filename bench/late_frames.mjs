// The page's animation frames later than 25 ms while `action` runs, and the
// game's frame work: from its animation frame to its asking for the next.
export async function lateFrames(page, action) {
  await page.evaluate(() => {
    const intervals = (window.intervals = []);
    const work = (window.work = []);
    const ask = (window.askFrame ??= window.requestAnimationFrame.bind(window));
    let from = null;
    window.requestAnimationFrame = (callback) => {
      if (from !== null) work.push(performance.now() - from);
      from = null;
      return ask((time) => {
        from = performance.now();
        callback(time);
      });
    };
    let last = performance.now();
    const tick = (time) => {
      if (window.intervals !== intervals) return;
      intervals.push(time - last);
      last = time;
      ask(tick);
    };
    ask(tick);
  });
  await action();
  const { intervals, work } = await page.evaluate(() => {
    const done = { intervals: window.intervals, work: window.work };
    window.intervals = null;
    window.requestAnimationFrame = window.askFrame;
    return done;
  });
  const seconds = intervals.reduce((sum, ms) => sum + ms, 0) / 1000;
  work.sort((a, b) => a - b);
  const at = (share) => work[Math.min(work.length - 1, Math.floor(work.length * share))];
  return { late: intervals.filter((ms) => ms > 25).length, frames: intervals.length,
           longest: Math.max(...intervals), rate: intervals.length / seconds,
           work: { median: at(0.5), p95: at(0.95), longest: work.at(-1) } };
}
