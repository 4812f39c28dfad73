// What the browser tests and figures share: the site served on a free port
// of 127.0.0.1, Debian's Chromium driven by playwright-core (it brings no
// browser of its own), pages that record every console error and failed
// request, and the page's automation hook.
import { spawn, spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export const SOURCE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const SITE_DIR = process.env.FREECELL_WEB_SITE || path.join(SOURCE_DIR, "build/web/site");

export function findChromium() {
  if (process.env.FREECELL_CHROMIUM) return process.env.FREECELL_CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    const found = spawnSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).stdout.trim();
    if (found) return found;
  }
  return null;
}

// The site's server, on a port the system picks.
export async function startServer(site = SITE_DIR) {
  if (!existsSync(path.join(site, "index.html"))) throw new Error(`no site in ${site}: build it with scripts/web/build.sh`);
  const server = spawn("/usr/bin/python3", [path.join(SOURCE_DIR, "scripts/web/serve.py"), site, "--port", "0", "--quiet"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise((resolve, reject) => {
    let seen = "";
    server.stdout.on("data", (chunk) => {
      seen += chunk;
      const m = seen.match(/(http:\/\/127\.0\.0\.1:\d+\/)/);
      if (m) resolve(m[1]);
    });
    server.on("exit", (code) => reject(new Error(`the server ended (status ${code})`)));
  });
  return { url, stop: () => server.kill("SIGTERM") };
}

export async function launchBrowser() {
  const executablePath = findChromium();
  if (!executablePath) throw new Error("no chromium on PATH (scripts/install-deps.sh --web installs it)");
  // No traffic of the browser's own: the machine may have no way out, and
  // the tests need none.
  return chromium.launch({
    executablePath,
    args: ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run",
      "--disable-quic", "--autoplay-policy=no-user-gesture-required"],
  });
}

// A page that keeps what went wrong on it: console errors, uncaught
// exceptions, failed requests and answers of 400 or more.
export async function openPage(context, url) {
  const page = await context.newPage();
  page.faults = [];
  page.logLines = [];
  page.on("console", (m) => {
    page.logLines.push(`${m.type()}: ${m.text()}`);
    if (m.type() === "error") page.faults.push(`console error: ${m.text()}`);
  });
  page.on("pageerror", (e) => page.faults.push(`uncaught: ${e.message}`));
  page.on("requestfailed", (r) => {
    // A reload or a closed tab cuts off what was still loading.
    const why = r.failure() ? r.failure().errorText : "";
    if (why !== "net::ERR_ABORTED") page.faults.push(`request failed: ${r.url()} ${why}`);
  });
  page.on("response", (r) => {
    if (r.status() >= 400) page.faults.push(`HTTP ${r.status()}: ${r.url()}`);
  });
  if (url) await page.goto(url);
  return page;
}

// One command of the automation protocol through the page's hook.
export function hook(page, cmd) {
  return page.evaluate((c) => window.freecell.command(c), cmd);
}

export async function state(page) {
  return hook(page, { cmd: "state" });
}

export async function waitStarted(page, timeout = 30000) {
  await page.waitForFunction(() => window.freecell && window.freecell.started(), null, { timeout });
}

// Until `test(state)` holds; the state is read every `every` ms.
export async function waitState(page, test, { timeout = 30000, every = 100 } = {}) {
  const source = test.toString();
  const handle = await page.waitForFunction(
    (src) => {
      const s = window.freecell && window.freecell.started() ? window.freecell.state() : null;
      return s && s.ok && new Function("s", `return (${src})(s)`)(s) ? s : null;
    },
    source,
    { timeout, polling: every }
  );
  return handle.jsonValue();
}

// A dealt table at rest: in play, nothing flying.
export function settled(s) {
  return s.gameState === 3 && !s.busy;
}

// A settled table whose cards have stopped moving too (the deal's last
// cards still turn over for a moment after the deal is done).
export async function waitStill(page, { timeout = 30000 } = {}) {
  const deadline = Date.now() + timeout;
  const boxes = (s) => JSON.stringify([s.move, s.help, s.down]);
  let last = await waitState(page, settled, { timeout });
  while (Date.now() < deadline) {
    await page.waitForTimeout(250);
    const now = await state(page);
    if (settled(now) && boxes(now) === boxes(last)) return now;
    last = now;
  }
  throw new Error("the table never came to rest");
}

export function cardsOf(s) {
  const cells = [...s.move, ...s.help, ...s.down];
  return cells.flatMap((c) => c.cards);
}

// Where everything lies, without the boxes: what a restore must bring back.
export function layoutOf(s) {
  const cell = (c) => c.cards.map((k) => `${k.face}/${k.suit}/${k.type}`).join(" ");
  return { move: s.move.map(cell), help: s.help.map(cell), down: s.down.map(cell) };
}

// Until every commit of the store asked for has reached IndexedDB.
export async function waitPersisted(page, since, timeout = 15000) {
  await page.waitForFunction(
    (n) => {
      const st = window.freecell.storage();
      return st.requests > n && st.copied === st.requests && !st.syncing;
    },
    since,
    { timeout, polling: 50 }
  );
}

// A tap at a design point (origin bottom-left, as the protocol has it).
export async function tap(page, x, y) {
  return hook(page, { cmd: "tap", x, y });
}

export function centre(box) {
  return [box[0] + box[2] / 2, box[1] + box[3] / 2];
}
