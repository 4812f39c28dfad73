// The browser version's figures in headless Chromium (software WebGL):
//
//   node bench/web-figures.mjs [--runs N]      (after scripts/web/build.sh and
//                                               npm ci in tests/web)
//
// - what the page transfers, compressed as served: the program, the asset
//   package, the rest;
// - from navigation to the table (the table scene up) and to the dealt table
//   (in play, the deal's flights over);
// - the gaps between drawn frames (a frame is drawn when WebGL draws into
//   the canvas) during the deal and during a drag: the median and the
//   largest, and the largest from the first second to the dealt table;
// - at rest (a dealt table, nothing touched, before the automatic hints
//   begin at 8 s): the frames drawn and the main thread's busy share over 5 s.
// Each figure is the median of the runs; the aims are in docs/browser.md.
import * as t from "../tests/web/support.mjs";

const runs = Number(process.argv[process.argv.indexOf("--runs") + 1] || 3) || 3;
const VIEW = { width: 1280, height: 720 };

// Every draw call's time, read by the page's own clock; a frame is the draws
// of one animation frame.
function recordDraws() {
  window.__draws = [];
  for (const proto of [WebGLRenderingContext.prototype, WebGL2RenderingContext.prototype]) {
    for (const name of ["drawElements", "drawArrays"]) {
      const original = proto[name];
      proto[name] = function (...args) {
        window.__draws.push(performance.now());
        return original.apply(this, args);
      };
    }
  }
}

function framesOf(draws) {
  const frames = [];
  for (const d of draws) if (frames.length === 0 || d - frames[frames.length - 1] > 4) frames.push(d);
  return frames;
}

function gaps(frames, from, to) {
  const g = [];
  for (let i = 1; i < frames.length; i++) if (frames[i - 1] >= from && frames[i] <= to) g.push(frames[i] - frames[i - 1]);
  return g;
}

const median = (xs) => {
  if (xs.length === 0) return NaN;
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function oneRun(browser, url) {
  const context = await browser.newContext({ viewport: VIEW, deviceScaleFactor: 1 });
  await context.addInitScript(recordDraws);
  const page = await t.openPage(context);
  const sizes = { wasm: 0, data: 0, other: 0 };
  page.on("response", async (r) => {
    const length = Number((await r.allHeaders())["content-length"] || 0);
    const u = r.url();
    if (u.endsWith(".wasm")) sizes.wasm += length;
    else if (u.endsWith(".data")) sizes.data += length;
    else sizes.other += length;
  });
  await page.goto(url);
  const table = await page.waitForFunction(
    () => window.freecell && window.freecell.started() && window.freecell.state().scene.includes("GameScene") && performance.now(),
    null,
    { polling: 10, timeout: 30000 }
  );
  const tableAt = await table.jsonValue();
  const dealt = await page.waitForFunction(
    () => {
      const s = window.freecell.state();
      return s.gameState === 3 && !s.busy && performance.now();
    },
    null,
    { polling: 10, timeout: 30000 }
  );
  const dealtAt = await dealt.jsonValue();
  const still = await t.waitStill(page);

  // At rest: no input for 5 s.
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  const metric = async () => {
    const m = (await cdp.send("Performance.getMetrics")).metrics;
    return Object.fromEntries(m.map((x) => [x.name, x.value]));
  };
  const restFrom = await page.evaluate(() => performance.now());
  const before = await metric();
  await page.waitForTimeout(5000);
  const after = await metric();
  const restTo = await page.evaluate(() => performance.now());
  const draws = await page.evaluate(() => window.__draws);
  const restFrames = framesOf(draws).filter((f) => f >= restFrom && f <= restTo).length;
  const busy = (after.TaskDuration - before.TaskDuration) / ((after.Timestamp - before.Timestamp) || 5);

  // A drag: the top card of the first column taken with the mouse, moved
  // one step an animation frame for a second and a half (as a mouse moves
  // at 60 Hz or more; the driver's own moves come at half that), and
  // dropped where it was.
  const column = still.move.find((c) => c.cards.length > 0);
  const top = column.cards[column.cards.length - 1];
  const scale = VIEW.width / still.window[0];
  const [x, y] = t.centre(top.box).map((v, i) => (i === 0 ? v * scale : VIEW.height - v * scale));
  await page.mouse.move(x, y);
  const dragFrom = await page.evaluate(() => performance.now());
  await page.mouse.down();
  await page.evaluate(
    ([x0, y0]) =>
      new Promise((resolve) => {
        const canvas = document.getElementById("canvas");
        let i = 0;
        const step = () => {
          i++;
          const px = x0 + 300 * (1 - Math.cos(i / 15));
          const py = y0 - 120 * Math.sin(i / 30);
          canvas.dispatchEvent(new MouseEvent("mousemove", { clientX: px, clientY: py, buttons: 1, bubbles: true }));
          if (i < 90) requestAnimationFrame(step);
          else resolve();
        };
        requestAnimationFrame(step);
      }),
    [x, y]
  );
  await page.mouse.move(x, y);
  await page.mouse.up();
  const dragTo = await page.evaluate(() => performance.now());
  const all = framesOf(await page.evaluate(() => window.__draws));

  const dealGaps = gaps(all, Math.max(tableAt, 1000), dealtAt);
  const dragGaps = gaps(all, dragFrom, dragTo);
  const result = {
    wasmKB: sizes.wasm / 1024,
    dataKB: sizes.data / 1024,
    otherKB: sizes.other / 1024,
    allKB: (sizes.wasm + sizes.data + sizes.other) / 1024,
    tableS: tableAt / 1000,
    dealtS: dealtAt / 1000,
    dealMedianMs: median(dealGaps),
    dealLargestMs: Math.max(...dealGaps),
    dragMedianMs: median(dragGaps),
    dragLargestMs: Math.max(...dragGaps),
    // The splash after its first second and the hand-over to the table too.
    largestFrom1sToDealtMs: Math.max(...gaps(all, 1000, dealtAt)),
    restFrames,
    restMainThreadBusy: busy,
    faults: page.faults.length,
  };
  await context.close();
  return result;
}

const server = await t.startServer();
const browser = await t.launchBrowser();
const results = [];
try {
  for (let i = 0; i < runs; i++) {
    const r = await oneRun(browser, server.url);
    console.log(`run ${i + 1}: ${JSON.stringify(r, (k, v) => (typeof v === "number" ? Math.round(v * 1000) / 1000 : v))}`);
    results.push(r);
  }
} finally {
  await browser.close();
  server.stop();
}
const keys = Object.keys(results[0]);
const med = Object.fromEntries(keys.map((k) => [k, Math.round(median(results.map((r) => r[k])) * 1000) / 1000]));
console.log(`median of ${runs}: ${JSON.stringify(med)}`);
