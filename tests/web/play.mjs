// Plays the web build in Debian's headless Chromium as a player on a phone would, with touch
// taps: the main menu, the level list, level 0 painted to completion, the completion panel, then
// a relaunch of the browser on the same profile, whose main menu must show the coins earned.
// `node play.mjs SITE_FOLDER [SCREENSHOT_FOLDER]`.
//
// The page is served from this process on 127.0.0.1 and every link of the game points there;
// the browser resolves no other host (--host-resolver-rules) and every request for another
// origin is aborted (request interception), so nothing leaves the machine. The figures of
// docs/web.md (time to the first frame and to the interactive menu, frame times) are printed
// as "web-figure NAME VALUE" lines.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const site = path.resolve(process.argv[2] || '');
const shots = process.argv[3] ? path.resolve(process.argv[3]) : null;
if (!fs.existsSync(path.join(site, 'index.html'))) {
  console.error(`play: no page in '${site}'`);
  process.exit(2);
}
if (shots) fs.mkdirSync(shots, {recursive: true});

// The device screen of the desktop's headless runs (1080x1920 at 420 dpi), drawn into a phone
// viewport of 360x640 CSS pixels at a pixel ratio of 3: one device pixel is one canvas pixel,
// and the taps of assets/demo/tour.script land where they land on the desktop.
const kRatio = 3;
const kViewport = {width: 360, height: 640, deviceScaleFactor: kRatio, isMobile: true,
                   hasTouch: true};

let failures = 0;
let passes = 0;
function check(ok, what) {
  if (ok) {
    passes++;
    console.log(`ok: ${what}`);
  } else {
    failures++;
    console.log(`FAILED: ${what}`);
  }
}

// ---- The page's server, on loopback only.
const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.data': 'application/octet-stream', '.png': 'image/png',
               '.webmanifest': 'application/manifest+json', '.json': 'application/json'};
let settings = {};
const served = [];
const server = http.createServer((request, reply) => {
  const url = new URL(request.url, 'http://127.0.0.1');
  served.push(url.pathname);
  if (url.pathname === '/settings.json') {
    reply.writeHead(200, {'content-type': 'application/json'});
    reply.end(JSON.stringify(settings));
    return;
  }
  const file = path.join(site, path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, ''));
  if (!file.startsWith(site) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    reply.writeHead(404);
    reply.end();
    return;
  }
  reply.writeHead(200, {'content-type': types[path.extname(file)] || 'application/octet-stream'});
  fs.createReadStream(file).pipe(reply);
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));
const port = server.address().port;
const origin = `http://127.0.0.1:${port}`;
settings = {
  MIROTALE_WEB_TRACE: '1',
  MIROTALE_WEB_SCREEN: '1080x1920@420',
  // Every link of the game, on this server (which answers 404: the documented fallbacks).
  MIROTALE_AD_IDS_LINK: `${origin}/links/ad_ids.json`,
  MIROTALE_IP_LOOKUP_URL: `${origin}/links/ip`,
  MIROTALE_GEO_LOOKUP_URL: `${origin}/links/geo/`,
  MIROTALE_PROMO_LINK: `${origin}/links/more_apps.json`,
};

// ---- The browser: Debian's chromium (or MIROTALE_CHROMIUM), never a downloaded one.
function findChromium() {
  if (process.env.MIROTALE_CHROMIUM) return process.env.MIROTALE_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch {
      // not on PATH
    }
  }
  throw new Error('no chromium on PATH (scripts/install-deps installs Debian\'s)');
}
const chromium = findChromium();
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'mirotale-web-profile.'));
const refused = [];

async function launch() {
  const args = ['--headless=new', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--disable-quic',
                '--disable-default-apps', '--disable-extensions', '--mute-audio',
                '--autoplay-policy=no-user-gesture-required',
                // WebGL without a graphics processor: SwiftShader, for the page of our own.
                '--enable-unsafe-swiftshader',
                '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1'];
  // Chromium refuses to start as root inside its sandbox; users' runs keep it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromium, headless: true, args,
                                          userDataDir: profile, defaultViewport: kViewport});
  const page = await browser.newPage();
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = request.url();
    if (url.startsWith(origin + '/') || url.startsWith('data:') || url.startsWith('blob:')) {
      request.continue();
    } else {
      refused.push(url);
      request.abort('blockedbyclient');
    }
  });
  const run = {browser, page, trace: [], log: [], errors: []};
  page.on('console', (message) => {
    const text = message.text();
    if (text.startsWith('mirotale-trace ')) {
      try {
        run.trace.push({at: Date.now(), ...JSON.parse(text.slice(15))});
      } catch {
        run.log.push(text);
      }
    } else {
      run.log.push(text);
    }
  });
  page.on('pageerror', (error) => run.errors.push(String(error)));
  return run;
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function until(what, condition, seconds = 20) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

function sceneLoaded(run, name) {
  return run.trace.some((e) => e.kind === 'scene' && e.name === name);
}

// Where a thing is, in CSS pixels of the page; null when the game has no such active thing.
async function locate(run, what) {
  return run.page.evaluate((what) => {
    const xy = Module._malloc(8);
    const found = Module.ccall('mt_web_locate', 'number', ['string', 'number'], [what, xy]);
    const point = found ? [Module.HEAPF32[xy >> 2], Module.HEAPF32[(xy >> 2) + 1]] : null;
    Module._free(xy);
    return point;
  }, what);
}

async function text(run, objectPath) {
  return run.page.evaluate((p) => Module.ccall('mt_web_text', 'string', ['string'], [p]),
                           objectPath);
}

async function tapDevice(run, x, y) {
  await run.page.touchscreen.tap(x / kRatio, y / kRatio);
}

async function tapOn(run, what) {
  const point = await until(`'${what}' on screen`, () => locate(run, what));
  await tapDevice(run, point[0], point[1]);
}

async function closeAdIfShown(run) {
  if (!(await locate(run, 'ad-close'))) return false;
  await tapOn(run, 'ad-close');
  await until('the ad to close', async () => !(await locate(run, 'ad-close')), 5);
  closedAds++;
  return true;
}
let closedAds = 0;

// The desktop build's offscreen frames of the same steps (scripts/demo's), when
// MIROTALE_WEB_COMPARE names their folder: each screenshot is compared with its frame, pixel by
// pixel. The two draw differently (the window backend's textures on WebGL against cairo
// offscreen), so edges and text antialiasing differ by a few levels, and a banner or an
// animation caught at another moment differs more: a screen passes when at least
// kSamePixels of its pixels are within kLevels of the desktop's in every channel.
const compareDir = process.env.MIROTALE_WEB_COMPARE ? path.resolve(process.env.MIROTALE_WEB_COMPARE) : null;
const kLevels = 48;
const kSamePixels = 0.95;
const kDesktopFrames = {'web-1-main-menu.png': '1-main-menu.png', 'web-2-level-list.png': '2-level-list.png',
                        'web-3-half-painted.png': '3-half-painted.png', 'web-4-completion.png': '4-completion.png'};

async function compareWithDesktop(run, name, png) {
  const desktopFile = compareDir && kDesktopFrames[name] && path.join(compareDir, kDesktopFrames[name]);
  if (!desktopFile || !fs.existsSync(desktopFile)) return;
  const share = await run.page.evaluate(async (web, desktop, levels) => {
    const load = async (data) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + data;
      await image.decode();
      return image;
    };
    const [a, b] = await Promise.all([load(web), load(desktop)]);
    const pixels = (image) => {
      const canvas = new OffscreenCanvas(a.naturalWidth, a.naturalHeight);
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0, a.naturalWidth, a.naturalHeight);
      return context.getImageData(0, 0, a.naturalWidth, a.naturalHeight).data;
    };
    const pa = pixels(a), pb = pixels(b);
    let same = 0;
    for (let i = 0; i < pa.length; i += 4) {
      if (Math.abs(pa[i] - pb[i]) <= levels && Math.abs(pa[i + 1] - pb[i + 1]) <= levels &&
          Math.abs(pa[i + 2] - pb[i + 2]) <= levels)
        same++;
    }
    return same / (pa.length / 4);
  }, png.toString('base64'), fs.readFileSync(desktopFile).toString('base64'), kLevels);
  check(share >= kSamePixels, `${name}: ${(share * 100).toFixed(1)}% of the pixels within ${kLevels} levels of the desktop's ${kDesktopFrames[name]} (at least ${kSamePixels * 100}%)`);
}

async function screenshot(run, name) {
  const png = Buffer.from(await run.page.screenshot());
  if (shots) {
    fs.writeFileSync(path.join(shots, name), png);
    console.log(`screenshot ${path.join(shots, name)}`);
  }
  await compareWithDesktop(run, name, png);
}

async function open(run) {
  const started = Date.now();
  await run.page.goto(`${origin}/index.html`, {waitUntil: 'load'});
  await until('the main menu', () => sceneLoaded(run, 'MainMenu'), 30);
  await until('the Play button', () => locate(run, 'MainMenu/Play'));
  const interactive = Date.now() - started;
  const firstFrame = await run.page.evaluate(() => {
    const mark = performance.getEntriesByName('mirotale-first-frame')[0];
    return mark ? mark.startTime : null;
  });
  return {interactive, firstFrame};
}

// The tour's taps (assets/demo/tour.script): swatch, then part, for each of the house's parts.
const kPaint = [[99, 1794, 727, 1267], [246, 1794, 540, 811], [393, 1794, 540, 1302],
                [540, 1794, 353, 1068], [687, 1794, 727, 1068], [834, 1794, 938, 632],
                [981, 1794, 153, 1333]];

let exitCode = 0;
let run;
try {
  // ---- First launch: a new player.
  run = await launch();
  const times = await open(run);
  console.log(`web-figure first-frame-ms ${times.firstFrame?.toFixed(0)}`);
  console.log(`web-figure interactive-menu-ms ${times.interactive}`);
  check(run.errors.length === 0, `the page ran without errors ${run.errors.join('; ')}`);
  await sleep(500);
  await screenshot(run, 'web-1-main-menu.png');
  const coinsBefore = Number(await text(run, 'MainMenu/Coins/Count'));
  check(Number.isFinite(coinsBefore), `the main menu shows the coins (${coinsBefore})`);

  await tapOn(run, 'MainMenu/Play');
  await until('the level list', () => sceneLoaded(run, 'LevelSelection'));
  check(run.trace.some((e) => e.kind === 'scene' && e.name === 'LevelSelection'),
        'a tap on Play opens the level list');
  await sleep(500);
  await screenshot(run, 'web-2-level-list.png');

  await tapOn(run, 'LevelSelection/List/Content/Level0');
  await until('the level', () => sceneLoaded(run, 'GamePlay'));
  // Choosing the level shows an interstitial over it; the player closes it.
  if (await until('the interstitial', () => locate(run, 'ad-close'), 10).catch(() => null))
    await closeAdIfShown(run);
  await sleep(300);

  // Frame times while painting: the browser's frame callbacks, sampled in the page, and the
  // game's own work in each (the page's frame statistics), from here to the last part.
  await run.page.evaluate(() => {
    window.mtFrames = [];
    let last = performance.now();
    const sample = (now) => {
      window.mtFrames.push(now - last);
      last = now;
      if (window.mtFrames.length < 100000) requestAnimationFrame(sample);
    };
    requestAnimationFrame(sample);
  });
  const frameTimes = () => run.page.evaluate(() => {
    const out = Module._malloc(12);
    const count = Module._mt_web_frame_times(out);
    const values = [count, ...Array.from(Module.HEAPF32.subarray(out >> 2, (out >> 2) + 3))];
    Module._free(out);
    return values;
  });
  await frameTimes();
  const paints = () => run.trace.filter((e) => e.kind === 'paint').length;
  for (let i = 0; i < kPaint.length; ++i) {
    const [sx, sy, px, py] = kPaint[i];
    // A full-screen ad may come at any time (the app-open ad when the page regains the focus);
    // the player closes it and goes on with the part.
    for (let attempt = 0; attempt < 3; ++attempt) {
      await closeAdIfShown(run);
      const before = paints();
      await tapDevice(run, sx, sy);
      await sleep(200);
      await tapDevice(run, px, py);
      if (await until(`part ${i + 1} painted`, () => paints() > before, 3).catch(() => false)) break;
    }
    await sleep(250);
    if (i === 2) await screenshot(run, 'web-3-half-painted.png');
  }
  const painted = run.trace.filter((e) => e.kind === 'paint').map((e) => e.part);
  check(paints() >= kPaint.length, `every part of the house took its colour (${painted.join(', ')})`);
  const [workCount, workMean, workP95, workMax] = await frameTimes();
  console.log(`web-figure game-frame-ms-mean ${workMean.toFixed(2)} (${workCount} frames)`);
  console.log(`web-figure game-frame-ms-p95 ${workP95.toFixed(2)}`);
  console.log(`web-figure game-frame-ms-max ${workMax.toFixed(2)}`);
  const frames = await run.page.evaluate(() => window.mtFrames.slice(5));
  if (frames.length) {
    const sorted = [...frames].sort((a, b) => a - b);
    const mean = frames.reduce((a, b) => a + b, 0) / frames.length;
    console.log(`web-figure browser-frame-interval-ms-mean ${mean.toFixed(1)}`);
    console.log(`web-figure browser-frame-interval-ms-p95 ${sorted[Math.floor(sorted.length * 0.95)].toFixed(1)}`);
  }

  await until('the completion panel', () => locate(run, 'Canvas/CompletePanel'), 20);
  console.log(`full-screen ads closed by the player: ${closedAds}; app events: ` +
              JSON.stringify(run.trace.filter((e) => e.kind === 'app').map((e) => e.event)));
  await sleep(1500);
  await closeAdIfShown(run);
  const accuracy = await text(run, 'Canvas/CompletePanel/Accuracy');
  check(accuracy === 'Accuracy: 100%', `the completion panel says "${accuracy}"`);
  await screenshot(run, 'web-4-completion.png');

  // The sounds played so far, the music among them (packed as Ogg Vorbis), all loaded.
  const played = [...new Set(run.trace.filter((e) => e.kind === 'sound').map((e) => e.clip))];
  // (The game may switch its log off; every line reaches the trace all the same.)
  const unloaded = run.trace.filter((e) => e.kind === 'log' && /not loaded/.test(e.text))
                       .map((e) => e.text);
  check(played.some((clip) => clip.startsWith('music')) && unloaded.length === 0,
        `the sounds played (${played.join(', ')}) were all loaded ${unloaded.join('; ')}`);

  // The game's requests (the ad-id file, the region lookup, the promotions) went through the
  // browser to this server, which has none of them.
  const replies = run.trace.filter((e) => e.kind === 'http' && e.event === 'done');
  check(replies.length > 0 && replies.every((e) => e.status === 404 && e.result === 'protocol-error'),
        `the game's requests reached the loopback server (${replies.map((e) => `${e.url} ${e.status}`).join(', ')})`);

  const coinWrites = run.trace.filter((e) => e.kind === 'pref' && e.key === 'Coins');
  const coinsEarned = coinWrites.length ? coinWrites[coinWrites.length - 1].value : null;
  check(coinsEarned !== null && coinsEarned > coinsBefore,
        `the level paid coins (${coinsBefore} -> ${coinsEarned})`);
  // The coins are kept once the data folder's write-back after them has finished.
  const savedAt = await run.page.evaluate(() => Module._mt_web_saved_count());
  await until('the write-back to IndexedDB', async () =>
    (await run.page.evaluate(() => Module._mt_web_saved_count())) > savedAt ||
    (await run.page.evaluate(() => !Module.mtStorage.dirty && !Module.mtStorage.syncing)), 10);
  await run.browser.close();

  // ---- Relaunch on the same profile: the player comes back.
  run = await launch();
  await open(run);
  await sleep(500);
  const coinsAfter = Number(await text(run, 'MainMenu/Coins/Count'));
  check(coinsAfter === coinsEarned, `after a relaunch the main menu shows ${coinsAfter} coins (${coinsEarned} earned)`);
  await screenshot(run, 'web-5-relaunch.png');
  check(run.errors.length === 0, `the relaunched page ran without errors ${run.errors.join('; ')}`);
} catch (error) {
  check(false, String(error && error.stack || error));
  if (run) await screenshot(run, 'web-failure.png').catch(() => {});
  if (run) console.log([...run.log.slice(-30), ...run.errors].join('\n'));
} finally {
  if (run) await run.browser.close().catch(() => {});
  server.close();
  fs.rmSync(profile, {recursive: true, force: true});
}
const outside = refused.filter((u) => !u.startsWith(origin));
console.log(`requests refused (outside 127.0.0.1): ${outside.length}${outside.length ? ': ' + outside.join(' ') : ''}`);
console.log(`${passes} passed, ${failures} failed`);
exitCode = failures ? 1 : 0;
process.exit(exitCode);
