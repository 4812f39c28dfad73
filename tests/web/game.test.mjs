// The browser version played in headless Chromium: start-up, the table
// against the desktop program's frame of the same deal, a move that
// survives a reload, a second tab, a photo, the browser's language and the
// exit dialog, with no console error or failed request anywhere.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import * as t from "./support.mjs";

const VIEW = { width: 1280, height: 720 };
// Classic deal 1: the solver answers "Winnable" within moments, so both
// pictures carry the same mark.
const DEAL = 1;
// Every pixel's channels may differ by this much between the two renderers
// (Chromium's software WebGL and Mesa's llvmpipe): blending and filtering
// round differently. Seen: 7.
const CHANNEL_TOLERANCE = 12;

let server;
let browser;

before(async () => {
  server = await t.startServer();
  browser = await t.launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
});

async function freshContext(options = {}) {
  return browser.newContext({ viewport: VIEW, deviceScaleFactor: 1, ...options });
}

function noFaults(...pages) {
  for (const page of pages) assert.deepEqual(page.faults, [], `faults on the page:\n${page.logLines.join("\n")}`);
}

// The screen point of a design point (the protocol's origin is bottom left).
function screenPoint(page, [x, y], s) {
  const scale = VIEW.width / s.window[0];
  return [x * scale, VIEW.height - y * scale];
}

async function dealtTable(page) {
  await t.waitStarted(page);
  return t.waitStill(page);
}

test("the splash comes first, then a dealt table of 52 cards", async () => {
  const context = await freshContext();
  const page = await t.openPage(context, server.url);
  await t.waitStarted(page);
  const first = await t.state(page);
  assert.deepEqual(first.scene, ["LoadingScene"]);
  const s = await t.waitStill(page);
  assert.ok(s.scene.includes("GameScene"));
  assert.equal(t.cardsOf(s).length, 52);
  const distinct = new Set(t.cardsOf(s).map((c) => `${c.face}/${c.suit}`));
  assert.equal(distinct.size, 52);
  assert.equal(await page.evaluate(() => document.title), "FreeCell");
  noFaults(page);
  await context.close();
});

// The desktop program's own picture of a numbered deal, through its
// automation protocol, headless.
async function desktopFrame(program, deal, size) {
  const dir = mkdtempSync(path.join(os.tmpdir(), "freecell-web-frame-"));
  const shot = path.join(dir, "desktop.png");
  const child = spawn(program, ["--automation", "--headless", "--data-dir", path.join(dir, "data")], {
    stdio: ["pipe", "pipe", "ignore"],
    env: { ...process.env, SDL_AUDIODRIVER: "dummy", SDL_VIDEODRIVER: "offscreen" },
  });
  let buffered = "";
  const answers = [];
  let wake = null;
  child.stdout.on("data", (chunk) => {
    buffered += chunk;
    let at;
    while ((at = buffered.indexOf("\n")) >= 0) {
      answers.push(JSON.parse(buffered.slice(0, at)));
      buffered = buffered.slice(at + 1);
      if (wake) wake();
    }
  });
  const send = async (cmd) => {
    child.stdin.write(JSON.stringify(cmd) + "\n");
    while (answers.length === 0) await new Promise((resolve) => (wake = resolve));
    return answers.shift();
  };
  try {
    await send({ cmd: "resize", width: size.width, height: size.height });
    await send({ cmd: "advance", seconds: 4 });
    assert.equal((await send({ cmd: "deal", number: deal })).ok, true);
    let s;
    for (let i = 0; i < 200; i++) {
      await send({ cmd: "advance", seconds: 0.25 });
      s = await send({ cmd: "state" });
      if (t.settled(s) && s.solvable === true) break;
    }
    assert.ok(t.settled(s) && s.solvable === true, "the desktop program's table never settled");
    await send({ cmd: "advance", seconds: 1 });
    s = await send({ cmd: "state" });
    assert.equal((await send({ cmd: "screenshot", path: shot })).ok, true);
    await send({ cmd: "quit" });
    return { png: readFileSync(shot), state: s };
  } finally {
    child.kill();
    rmSync(dir, { recursive: true, force: true });
  }
}

// Pixels of two PNGs of one size compared in the browser: how many differ
// in any channel by more than the tolerance, and the largest difference.
async function comparePictures(page, a, b, tolerance) {
  return page.evaluate(
    async ([x, y, tol]) => {
      const read = async (b64) => {
        const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${b64}`)).blob());
        const c = new OffscreenCanvas(bitmap.width, bitmap.height);
        const g = c.getContext("2d");
        g.drawImage(bitmap, 0, 0);
        return g.getImageData(0, 0, bitmap.width, bitmap.height);
      };
      const p = await read(x);
      const q = await read(y);
      if (p.width !== q.width || p.height !== q.height) return { size: [p.width, p.height, q.width, q.height] };
      let over = 0;
      let largest = 0;
      for (let i = 0; i < p.data.length; i += 4) {
        let d = 0;
        for (let k = 0; k < 3; k++) d = Math.max(d, Math.abs(p.data[i + k] - q.data[i + k]));
        largest = Math.max(largest, d);
        if (d > tol) over++;
      }
      return { over, largest, pixels: p.width * p.height };
    },
    [a.toString("base64"), b.toString("base64"), tolerance]
  );
}

const program = process.env.FREECELL_PROGRAM || path.join(t.SOURCE_DIR, "build/test/freecell");

test("the table matches the desktop program's frame of the same deal", { skip: !existsSync(program) && `no desktop program at ${program}` }, async () => {
  const desktop = await desktopFrame(program, DEAL, VIEW);
  const context = await freshContext();
  const page = await t.openPage(context, server.url);
  await dealtTable(page);
  assert.equal((await t.hook(page, { cmd: "deal", number: DEAL })).ok, true);
  await t.waitState(page, (s) => s.deal === 1 && s.gameState === 3 && !s.busy && s.solvable === true);
  const s = await t.waitStill(page);
  assert.deepEqual(t.layoutOf(s), t.layoutOf(desktop.state));
  assert.deepEqual(s.labels, desktop.state.labels);
  const shot = await page.screenshot();
  const diff = await comparePictures(page, shot, desktop.png, CHANNEL_TOLERANCE);
  console.log(`frame against the desktop's: ${JSON.stringify(diff)}`);
  assert.equal(diff.size, undefined, `sizes differ: ${diff.size}`);
  assert.equal(diff.over, 0, `${diff.over} of ${diff.pixels} pixels differ by more than ${CHANNEL_TOLERANCE}`);
  noFaults(page);
  await context.close();
});

// A tap on the top card of the first column: at the start a free cell
// takes any card, so it moves (and automatic collection may follow it).
async function makeAMove(page, s) {
  const column = s.move.find((c) => c.cards.length > 0);
  const top = column.cards[column.cards.length - 1];
  await t.tap(page, ...t.centre(top.box));
  await t.waitState(page, (n) => n.steps >= 1);
  return t.waitStill(page);
}

test("a move survives a reload: the same table comes back with its steps", async () => {
  const context = await freshContext();
  const page = await t.openPage(context, server.url);
  const s = await dealtTable(page);
  const before = (await page.evaluate(() => window.freecell.storage())).requests;
  const moved = await makeAMove(page, s);
  await t.waitPersisted(page, before);
  await page.reload();
  const back = await t.waitStill(page);
  assert.ok(moved.steps >= 1);
  assert.equal(back.steps, moved.steps);
  assert.deepEqual(t.layoutOf(back), t.layoutOf(moved));
  assert.equal(back.undo, moved.undo);
  noFaults(page);
  await context.close();
});

test("a second tab says the game is open elsewhere, harms nothing, and takes over once the first closes", async () => {
  const context = await freshContext();
  const first = await t.openPage(context, server.url);
  const s = await dealtTable(first);
  const second = await t.openPage(context, server.url);
  await second.waitForSelector("#notice:not([hidden])");
  const expected = readFileSync(path.join(t.SITE_DIR, "language.csv"), "utf8")
    .split("\n")
    .find((line) => line.startsWith("322,"))
    .split(",")[3];
  assert.equal(await second.textContent("#notice"), expected);
  assert.equal(await second.evaluate(() => window.freecell.started()), false);

  // The first tab plays on and saves, untouched by the second. The player
  // goes back to it: a tab behind another gets about one animation frame a
  // second from a busy browser, which would stretch a card's flight past
  // any wait.
  await first.bringToFront();
  const before = (await first.evaluate(() => window.freecell.storage())).requests;
  const moved = await makeAMove(first, s);
  await t.waitPersisted(first, before);
  await first.close();

  await t.waitStarted(second);
  const taken = await t.waitStill(second);
  assert.equal(await second.isHidden("#notice"), true);
  assert.equal(taken.steps, moved.steps);
  assert.deepEqual(t.layoutOf(taken), t.layoutOf(moved));
  noFaults(first, second);
  await context.close();
});

// A plain red picture as a PNG, made by the browser itself.
async function redPicture(page) {
  const data = await page.evaluate(async () => {
    const c = new OffscreenCanvas(320, 200);
    const g = c.getContext("2d");
    g.fillStyle = "#e01010";
    g.fillRect(0, 0, 320, 200);
    const bytes = new Uint8Array(await (await c.convertToBlob({ type: "image/png" })).arrayBuffer());
    let s = "";
    for (const b of bytes) s += String.fromCharCode(b);
    return btoa(s);
  });
  return Buffer.from(data, "base64");
}

test("a photo chosen through the file input becomes the table", async () => {
  const context = await freshContext();
  const page = await t.openPage(context, server.url);
  let s = await dealtTable(page);
  const theme = await t.hook(page, { cmd: "find", name: "theme", under: "GameScene" });
  await page.mouse.click(...screenPoint(page, t.centre(theme.box), s));
  await t.waitState(page, (n) => n.dialogs.includes("StyleDialog"));
  // The pages turn and then the backgrounds' row tilts with the real wheel,
  // each as far as it goes: the "+" is the row's last item.
  const add = () => t.hook(page, { cmd: "find", name: "add", under: "StyleDialog", shown: true });
  let last = null;
  let a = await add();
  for (let i = 0; i < 12 && (!last || a.box[1] !== last.box[1]); i++) {
    last = a;
    await page.mouse.move(VIEW.width / 2, VIEW.height / 2);
    await page.mouse.wheel(0, 400);
    await page.waitForTimeout(250);
    a = await add();
  }
  last = null;
  for (let i = 0; i < 12 && (!last || a.box[0] !== last.box[0]); i++) {
    last = a;
    await page.mouse.move(VIEW.width / 2, screenPoint(page, t.centre(a.box), s)[1]);
    await page.mouse.wheel(600, 0);
    await page.waitForTimeout(250);
    a = await add();
  }
  const addBox = a.box;
  const chooser = page.waitForEvent("filechooser");
  await page.mouse.click(...screenPoint(page, t.centre(addBox), s));
  const fileChooser = await chooser;
  await fileChooser.setFiles({ name: "red.png", mimeType: "image/png", buffer: await redPicture(page) });
  await page.waitForFunction(() => window.freecell.storage().requests > 0 && !window.freecell.storage().syncing);
  await page.keyboard.press("Escape");
  s = await t.waitState(page, (n) => n.dialogs.length === 0);
  await page.waitForTimeout(500);
  // A point of the bare table: between the free cells and the menu bar.
  const shot = await page.screenshot({ clip: { x: 20, y: VIEW.height * 0.8, width: 1, height: 1 } });
  const pixel = await page.evaluate(async (b64) => {
    const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${b64}`)).blob());
    const c = new OffscreenCanvas(1, 1);
    const g = c.getContext("2d");
    g.drawImage(bitmap, 0, 0);
    return Array.from(g.getImageData(0, 0, 1, 1).data);
  }, shot.toString("base64"));
  assert.ok(pixel[0] > 150 && pixel[1] < 80 && pixel[2] < 80, `the table shows ${pixel}, not the red photo`);
  assert.ok(page.logLines.some((l) => l.includes("became /data/custom_back_1.jpg")), "the photo was not written");
  noFaults(page);
  await context.close();
});

test("a picture dropped onto the page with no + pressed becomes a new photo background", async () => {
  const context = await freshContext();
  const page = await t.openPage(context, server.url);
  await dealtTable(page);
  const png = (await redPicture(page)).toString("base64");
  await page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], "red.png", { type: "image/png" }));
    dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, png);
  await page.waitForFunction(() => window.freecell.storage().requests > 0 && !window.freecell.storage().syncing);
  await page.waitForTimeout(500);
  const shot = await page.screenshot({ clip: { x: 20, y: VIEW.height * 0.8, width: 1, height: 1 } });
  const pixel = await page.evaluate(async (b64) => {
    const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${b64}`)).blob());
    const c = new OffscreenCanvas(1, 1);
    const g = c.getContext("2d");
    g.drawImage(bitmap, 0, 0);
    return Array.from(g.getImageData(0, 0, 1, 1).data);
  }, shot.toString("base64"));
  assert.ok(pixel[0] > 150 && pixel[1] < 80 && pixel[2] < 80, `the table shows ${pixel}, not the dropped photo`);
  assert.ok(page.logLines.some((l) => l.includes("became /data/custom_back_1.jpg")), "the photo was not written");
  noFaults(page);
  await context.close();
});

test("the texts follow the browser's language and the exit dialog says how to leave", async () => {
  // The game's labels, and the page's own full-screen button.
  for (const [locale, score, steps, fullScreen] of [
    ["zh-CN", "得分", "步数", "全屏"],
    ["zh-TW", "得分", "步數", "全螢幕"],
    ["en-GB", "Score", "Moves", "Full screen"],
    ["de-DE", "Punkte", "Züge", "Vollbild"],
    ["ru-RU", "Очки", "Ходы", "Во весь экран"],
    ["ja-JP", "スコア", "手数", "全画面"],
    ["pt-PT", "Pontos", "Jogadas", "Tela cheia"],
    ["sv-SE", "Score", "Moves", "Full screen"],
  ]) {
    const context = await freshContext({ locale });
    const page = await t.openPage(context, server.url);
    const s = await dealtTable(page);
    assert.ok(s.labels.score.startsWith(score), `${locale}: ${s.labels.score}`);
    assert.ok(s.labels.step.startsWith(steps), `${locale}: ${s.labels.step}`);
    assert.equal(await page.getAttribute("#fullscreen", "title"), fullScreen, locale);
    if (locale === "en-GB") {
      await page.keyboard.press("Escape");
      await t.waitState(page, (n) => n.dialogs.includes("ExitDialog"));
      const text = await t.hook(page, { cmd: "find", name: "text", under: "ExitDialog" });
      assert.match(text.text, /close this tab/);
      const quit = await t.hook(page, { cmd: "find", name: "btn_cancel", under: "ExitDialog" });
      assert.equal(quit.visible, false);
    }
    noFaults(page);
    await context.close();
  }
});
