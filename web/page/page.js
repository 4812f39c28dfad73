// The page around the game: it takes the tab's lock on the game, mounts the
// player's data folder from IndexedDB, loads the program, and does for it
// what only a page can do (full screen, the file input, a new tab for the
// app wall, the orientation lock, copying every commit out to IndexedDB).
// It also offers a small automation hook, window.freecell, speaking the
// desktop program's automation protocol.
"use strict";

(function () {
  const DATA_DIR = "/data";
  const STORE_FILE = DATA_DIR + "/settings.sqlite";
  const LOCK_NAME = "freecell-game";
  const MAX_PHOTO_BYTES = 100 * 1024 * 1024;
  const MAX_PHOTO_PIXELS = 20000;
  const MAX_PHOTO_SIDE = 2560;
  const PHOTO_QUALITY = 0.9;
  const BUTTON_SHOWN_MS = 2500;
  // Language texts of the page's own messages (assets/csv/language.csv).
  const TEXT_PHOTO_CHOOSER_OPEN = 151;
  const TEXT_PHOTO_REFUSED = 153;
  const TEXT_PHOTOS_FULL = 110;
  const TEXT_PHOTO_ADDED = 250;
  const TEXT_OPEN_ELSEWHERE = 322;
  const TEXT_FULL_SCREEN = 323;
  const TEXT_CANNOT_RUN = 324;

  const canvas = document.getElementById("canvas");
  const notice = document.getElementById("notice");
  const fullScreenButton = document.getElementById("fullscreen");
  const photoInput = document.getElementById("photo");

  let texts = null;
  let started = false;
  let orientation = 3;
  let photoTarget = "";

  // --- the language table, for the page's own texts -------------------------

  // The column of the browser's language, found by its name in the table's
  // first header line (id,note,zh_CN,en,zh_TW,de,...), as the game chooses
  // it: Chinese by region, Portuguese the Brazilian texts, and English for a
  // language the table does not hold.
  function column(header) {
    const tag = (navigator.language || "en").replace("_", "-");
    const parts = tag.split("-");
    let name = parts[0].toLowerCase();
    if (name === "zh") {
      // The game's rule: Simplified Chinese for China, Traditional elsewhere.
      const region = parts.slice(1).find((p) => /^[A-Za-z]{2}$/.test(p));
      name = region && region.toUpperCase() === "CN" ? "zh_CN" : "zh_TW";
    } else if (name === "pt") {
      name = "pt_BR";
    }
    const found = header.indexOf(name);
    return found >= 2 ? found : 3;
  }

  // Read once; every caller waits for the same reading.
  let textsLoading = null;
  function loadTexts() {
    if (!textsLoading) textsLoading = readTexts();
    return textsLoading;
  }

  async function readTexts() {
    const table = new Map();
    try {
      const response = await fetch("language.csv");
      const all = (await response.text()).split(/\r?\n/);
      const col = column(all[0].split(","));
      for (const line of all.slice(2)) {
        const cells = line.split(",");
        // An empty cell reads English, as in the game.
        if (cells.length >= 5) table.set(Number(cells[0]), cells[col] || cells[3]);
      }
    } catch (e) {
      console.warn("[warning] page: the language table could not be read: " + e);
    }
    texts = table;
    return table;
  }

  function text(id) {
    return (texts && texts.get(id)) || "";
  }

  async function showNotice(id) {
    await loadTexts();
    notice.textContent = text(id);
    notice.hidden = false;
  }

  // --- storage ---------------------------------------------------------------

  // IndexedDB learns of a changed file by its modification time, compared
  // for equality with the copy it holds: two commits within one millisecond
  // would look like one. Every copy-out first gives the store a time no
  // copy has had.
  const storage = { requests: 0, copied: 0, syncing: false, again: false, stamp: 0, failures: 0 };

  function stampStore() {
    const t = Math.max(Date.now(), storage.stamp + 1);
    storage.stamp = t;
    try {
      FS.utime(STORE_FILE, t, t);
    } catch (e) {
      // No store file yet: nothing to mark.
    }
  }

  function copyOut() {
    if (storage.syncing) {
      storage.again = true;
      return;
    }
    storage.syncing = true;
    const upTo = storage.requests;
    stampStore();
    FS.syncfs(false, (err) => {
      storage.syncing = false;
      if (err) {
        storage.failures++;
        console.error("[error] page: the game could not be copied to IndexedDB: " + err);
      } else {
        storage.copied = Math.max(storage.copied, upTo);
      }
      if (storage.again) {
        storage.again = false;
        copyOut();
      }
    });
  }

  function persist() {
    storage.requests++;
    copyOut();
  }

  // A closed or hidden tab may not come back: whatever is in memory goes
  // out now.
  function persistNow() {
    if (started) persist();
  }
  addEventListener("pagehide", persistNow);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") persistNow();
  });

  function mountData() {
    FS.mkdir(DATA_DIR);
    FS.mount(FS.filesystems.IDBFS, {}, DATA_DIR);
    Module.addRunDependency("idbfs");
    FS.syncfs(true, (err) => {
      if (err) console.error("[error] page: the saved game could not be read from IndexedDB: " + err);
      Module.removeRunDependency("idbfs");
    });
  }

  // --- full screen -----------------------------------------------------------

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else {
      document.documentElement.requestFullscreen().then(applyOrientation, () => {});
    }
  }
  fullScreenButton.addEventListener("click", () => {
    toggleFullScreen();
    canvas.focus();
  });
  let hideButtonTimer = 0;
  function showFullScreenButton() {
    fullScreenButton.classList.add("shown");
    clearTimeout(hideButtonTimer);
    hideButtonTimer = setTimeout(() => fullScreenButton.classList.remove("shown"), BUTTON_SHOWN_MS);
  }
  addEventListener("mousemove", showFullScreenButton, { passive: true });
  addEventListener("touchstart", showFullScreenButton, { passive: true });
  // Before SDL sees the key (it takes every key from the window): F11 and
  // Alt+Enter switch full screen, as on the desktop, inside the key's own
  // handler, where the browser allows it.
  addEventListener(
    "keydown",
    (e) => {
      if (e.key === "F11" || (e.key === "Enter" && e.altKey)) {
        e.preventDefault();
        e.stopImmediatePropagation();
        if (!e.repeat) toggleFullScreen();
      }
    },
    true
  );

  // --- orientation -----------------------------------------------------------

  // The game's orientation lock (1 landscape, 2 portrait, 3 automatic), as
  // on a phone: the screen is locked to it where the browser allows that
  // (phones, in full screen); otherwise the table takes the chosen shape
  // inside the window, the window turned and fitted into it, the way a
  // phone's orientation-locked app shows on a larger screen.
  function canvasBox() {
    const w = innerWidth;
    const h = innerHeight;
    const landscape = w > h;
    if (orientation !== 1 && orientation !== 2) return null;
    if ((orientation === 1) === landscape) return null;
    // width / height of the chosen shape: the window's sides swapped; a
    // square (which counts as portrait) turned landscape becomes 16:9.
    const aspect = w === h ? 16 / 9 : h / w;
    const fit = Math.min(w, h * aspect);
    return { width: Math.floor(fit), height: Math.floor(fit / aspect) };
  }

  function fitCanvas() {
    const box = canvasBox();
    const width = box ? box.width + "px" : "100%";
    const height = box ? box.height + "px" : "100%";
    if (canvas.style.width === width && canvas.style.height === height) return false;
    canvas.style.width = width;
    canvas.style.height = height;
    return true;
  }

  function applyOrientation() {
    const lock = screen.orientation && screen.orientation.lock;
    if (lock && (orientation === 1 || orientation === 2)) {
      screen.orientation.lock(orientation === 1 ? "landscape" : "portrait").catch(() => {});
    } else if (screen.orientation && screen.orientation.unlock && orientation === 3) {
      try {
        screen.orientation.unlock();
      } catch (e) {
        // Nothing was locked.
      }
    }
    // SDL follows the canvas's box on the window's resize event.
    if (fitCanvas()) dispatchEvent(new Event("resize"));
  }
  addEventListener("resize", () => {
    if (fitCanvas()) dispatchEvent(new Event("resize"));
  }, true);

  // --- photos ----------------------------------------------------------------

  function message(id) {
    Module.ccall("freecell_web_message", null, ["number"], [id]);
  }

  function pickPhoto(target) {
    photoTarget = target;
    photoInput.value = "";
    console.log("[info] page: a photo is asked for, to become " + target);
    // The tap that asked for the photo was a moment ago; the browser still
    // counts this as its doing. Where it does not, a file dropped onto the
    // page does the same.
    if (navigator.userActivation && !navigator.userActivation.isActive) {
      console.log("[info] page: the browser opens no file chooser without a click or key just before; a dropped file is taken");
      message(TEXT_PHOTO_CHOOSER_OPEN);
      return;
    }
    photoInput.click();
  }

  async function importPhoto(file) {
    const target = photoTarget;
    photoTarget = "";
    try {
      if (file.size > MAX_PHOTO_BYTES) throw new Error(file.name + " is larger than 100 MB");
      const bitmap = await createImageBitmap(file);
      if (bitmap.width > MAX_PHOTO_PIXELS || bitmap.height > MAX_PHOTO_PIXELS) {
        throw new Error(file.name + " is over " + MAX_PHOTO_PIXELS + " pixels on a side");
      }
      const scale = Math.min(1, MAX_PHOTO_SIDE / Math.max(bitmap.width, bitmap.height));
      const width = Math.max(1, Math.round(bitmap.width * scale));
      const height = Math.max(1, Math.round(bitmap.height * scale));
      const work = document.createElement("canvas");
      work.width = width;
      work.height = height;
      const g = work.getContext("2d");
      // JPEG has no alpha: what is transparent shows black, as on the desktop.
      g.fillStyle = "#000";
      g.fillRect(0, 0, width, height);
      g.imageSmoothingEnabled = true;
      g.imageSmoothingQuality = "high";
      g.drawImage(bitmap, 0, 0, width, height);
      bitmap.close();
      const blob = await new Promise((resolve) => work.toBlob(resolve, "image/jpeg", PHOTO_QUALITY));
      if (!blob) throw new Error("the photo could not be encoded");
      const bytes = new Uint8Array(await blob.arrayBuffer());
      // Written beside the target and renamed over it: the table never
      // reads half a photo.
      const temporary = target + ".part";
      FS.writeFile(temporary, bytes);
      FS.rename(temporary, target);
      console.log("[info] page: " + file.name + " became " + target + " (" + width + "x" + height + ")");
      Module.ccall("freecell_web_photo_ready", null, ["string"], [target]);
      message(TEXT_PHOTO_ADDED);
      persist();
    } catch (e) {
      console.warn("[warning] page: the photo is refused: " + (e && e.message ? e.message : e));
      message(TEXT_PHOTO_REFUSED);
    }
  }

  function photoChosen(file) {
    if (!file) return;
    // A picture dropped with no + pressed becomes a new photo background
    // too, in the first free slot.
    if (!photoTarget) {
      photoTarget = Module.ccall("freecell_web_free_slot", "string", [], []);
      if (!photoTarget) {
        console.log("[info] page: every photo slot is taken; " + file.name + " is not imported");
        message(TEXT_PHOTOS_FULL);
        return;
      }
      console.log("[info] page: " + file.name + " was dropped; it becomes " + photoTarget);
    }
    importPhoto(file);
  }

  photoInput.addEventListener("change", () => photoChosen(photoInput.files && photoInput.files[0]));
  photoInput.addEventListener("cancel", () => {
    photoTarget = "";
  });
  addEventListener("dragover", (e) => {
    e.preventDefault();
  });
  addEventListener("drop", (e) => {
    e.preventDefault();
    if (!started) return;
    const file = e.dataTransfer && e.dataTransfer.files && e.dataTransfer.files[0];
    photoChosen(file);
  });

  // --- the automation hook ---------------------------------------------------

  function command(cmd) {
    if (!started) return { ok: false, error: "the game has not started" };
    return JSON.parse(Module.ccall("freecell_web_command", "string", ["string"], [JSON.stringify(cmd)]));
  }

  window.freecell = {
    command,
    state: () => command({ cmd: "state" }),
    tap: (x, y) => command({ cmd: "tap", x, y }),
    drag: (from, to, steps) => command({ cmd: "drag", from, to, steps: steps || 10 }),
    key: (key, mods) => command(mods ? { cmd: "key", key, mods } : { cmd: "key", key }),
    deal: (what) => command(Array.isArray(what) ? { cmd: "deal", columns: what } : { cmd: "deal", number: what }),
    find: (name, under) => command(under ? { cmd: "find", name, under } : { cmd: "find", name }),
    // Every commit of the store asked for and how many of them are in
    // IndexedDB: equal, and not syncing, means nothing is only in memory.
    storage: () => ({
      requests: storage.requests,
      copied: storage.copied,
      syncing: storage.syncing || storage.again,
      failures: storage.failures,
    }),
    started: () => started,
  };

  // --- start -----------------------------------------------------------------

  function start() {
    window.Module = {
      canvas,
      preRun: [mountData],
      print: (line) => console.log(line),
      printErr: (line) => console.warn(line),
      freecellPage: {
        setOrientation(o) {
          orientation = o;
          applyOrientation();
        },
        openUrl(url) {
          window.open(url, "_blank", "noopener");
        },
        pickPhoto,
        persist,
        started() {
          started = true;
          canvas.focus();
        },
        cannotRun() {
          showNotice(TEXT_CANNOT_RUN);
        },
      },
    };
    fitCanvas();
    const script = document.createElement("script");
    script.src = "freecell.js";
    document.body.appendChild(script);
  }

  async function main() {
    loadTexts().then(() => {
      fullScreenButton.title = text(TEXT_FULL_SCREEN);
      fullScreenButton.setAttribute("aria-label", text(TEXT_FULL_SCREEN));
    });
    if (!window.crossOriginIsolated || !navigator.locks) {
      console.error("[error] page: the page is not cross-origin isolated, so the game's threads cannot run");
      showNotice(TEXT_CANNOT_RUN);
      return;
    }
    // One tab plays the game at a time: a second one would write over the
    // first one's store. It waits, saying so, until the first one closes.
    const hold = () => new Promise(() => {});
    const granted = await new Promise((resolve) => {
      navigator.locks.request(LOCK_NAME, { ifAvailable: true }, (lock) => {
        resolve(lock !== null);
        // Held for as long as the page lives.
        return lock !== null ? hold() : undefined;
      });
    });
    if (granted) {
      start();
      return;
    }
    console.log("[info] page: the game is open in another tab; this one waits for it to close");
    showNotice(TEXT_OPEN_ELSEWHERE);
    navigator.locks.request(LOCK_NAME, () => {
      notice.hidden = true;
      start();
      return hold();
    });
  }

  main();
})();
