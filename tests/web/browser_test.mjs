// The browser build played by touch in Debian's headless Chromium, as a phone: the page opens, the
// first stage comes up, the recorded winning stroke of stage 1 is drawn with a finger, the success
// card shows, the tap leads on ("level_complete"), and after a reload the saved game resumes at
// stage 2; the page's query "?optout=1" is a deep link that opts out; a browser without WebGL 2
// gets a message. Screenshots of each step land in the output
// folder.
//
//   node tests/web/browser_test.mjs BUILD_WEB_DIR OUT_DIR
//
// Exits 77 (skipped) when the web build or the test's node packages are missing, except under CI.
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const webDir = resolve(process.argv[2] || join(here, '../../build-web'));
const outDir = resolve(process.argv[3] || join(webDir, 'browser-test'));
const skip = (why) => {
  console.log(`browser test: ${why}`);
  process.exit(process.env.CI === 'true' ? 1 : 77);
};
if (!existsSync(join(webDir, 'index.html'))) skip(`no web build in ${webDir} (./scripts/web.sh build)`);
const modules = join(webDir, 'node/');
if (!existsSync(join(modules, 'node_modules/playwright-core'))) skip('playwright-core is not installed (./scripts/web.sh test-deps)');
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
if (!existsSync(chromiumPath)) skip(`no Chromium at ${chromiumPath}`);

const { chromium } = createRequire(modules)('playwright-core');
const { serve } = await import(join(here, '../../scripts/serve-web.mjs'));

const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const args = ['--enable-unsafe-swiftshader'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
const timeoutMs = 30000;

mkdirSync(outDir, { recursive: true });
const profile = mkdtempSync(join(tmpdir(), 'strokefall-browser-'));
// The consent service's answer for the last part: a message, so the dialog shows it.
const consentMessage = 'テスト：データの利用について、同意をお願いします。';
let consentAsked = 0;
const { server, url } = await serve(webDir, 0, (req, res) => {
  if (!req.url.startsWith('/consent')) return false;
  consentAsked++;
  res.writeHead(200, { 'Content-Type': 'application/json; charset=utf-8' });
  res.end(JSON.stringify({ message: consentMessage }));
  return true;
});
let context;
const lines = [];
const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
};

// Resolves when a console line containing TEXT has arrived at or after index FROM.
function waitForLine(text, from = 0, ms = timeoutMs) {
  return new Promise((done, fail) => {
    const started = Date.now();
    const poll = () => {
      const i = lines.findIndex((l, n) => n >= from && l.includes(text));
      if (i >= 0) return done(i);
      if (Date.now() - started > ms) return fail(new Error(`no console line "${text}" within ${ms} ms`));
      setTimeout(poll, 20);
    };
    poll();
  });
}

// Share of the screenshot's pixels within TOLERANCE of RGB, decoded by the page itself.
async function shareOfColour(page, png, rgb, tolerance = 40) {
  return page.evaluate(async ({ b64, rgb, tolerance }) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4)
      if (Math.abs(d[i] - rgb[0]) < tolerance && Math.abs(d[i + 1] - rgb[1]) < tolerance && Math.abs(d[i + 2] - rgb[2]) < tolerance) n++;
    return n / (d.length / 4);
  }, { b64: png.toString('base64'), rgb, tolerance });
}

// Draws the recorded track of FILE with one finger, mapped from the track's screen to the page's
// canvas: the camera keeps the stage's width, so the mapping is one scale about the centre. Every
// STRIDE-th held point is sent (each waits for the page's next frame, slow in a software GPU).
async function drawTrack(cdp, file, css, stride = 3) {
  const track = JSON.parse(readFileSync(file, 'utf8'));
  const [w1, h1] = track.screen;
  const k = css.width / w1;
  const at = ([x, y]) => ({ x: x * k, y: css.height / 2 + (h1 / 2 - y) * k, id: 1, radiusX: 2, radiusY: 2, force: 1 });
  let n = 0;
  for (const e of track.pointer) {
    if (e.held && n++ % stride !== 0) continue;
    if (e.down) await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at(e.down)] });
    else if (e.held) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [at(e.held)] });
    else if (e.up) {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [at(e.up)] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    }
    await new Promise((r) => setTimeout(r, 1000 / 60));
  }
}

// Ends the browser that runs on PROFILE at once, as a phone ends a tab it needs the memory of.
function killBrowser(profileDir) {
  let killed = 0;
  for (const line of execFileSync('ps', ['-eo', 'pid=,args=']).toString().split('\n')) {
    const m = /^\s*(\d+)\s+(.*)$/.exec(line);
    if (m && m[2].includes(`--user-data-dir=${profileDir}`) && !m[2].includes('--type=')) {
      process.kill(Number(m[1]), 'SIGKILL');
      killed++;
    }
  }
  return killed;
}

// Waits until no copy of the data folder to IndexedDB is under way.
async function waitForSaved(page) {
  await page.waitForFunction(() => !(window.Module && Module.strokefallSync && Module.strokefallSync.busy), null, { timeout: timeoutMs });
}

try {
  context = await chromium.launchPersistentContext(profile, { executablePath: chromiumPath, headless: true, args, ...phone });
  const page = context.pages()[0] ?? (await context.newPage());
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => lines.push(`page error: ${e.message}`));

  const t0 = Date.now();
  await page.goto(url);
  await waitForLine('########## [start] current_stage:1');
  const playableMs = Date.now() - t0;
  console.log(`first stage playable ${playableMs} ms after the page began to load`);
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(outDir, 'stage1.png') });

  const css = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { width: r.width, height: r.height, pixels: [Module.canvas.width, Module.canvas.height] };
  });
  check(css.pixels[0] === 1170 && css.pixels[1] === 2532, `drawing buffer is the canvas times the pixel ratio (${css.pixels})`);

  const cdp = await context.newCDPSession(page);
  const mark = lines.length;
  await drawTrack(cdp, join(here, '../stages/stage1-win.json'), css);
  // The card follows the win by a second of game time and stays until the stage moves on by
  // itself. On a slow machine one late look can come after that, so look until it shows or the
  // stage has moved on; only the band the card sits in is taken, which is quicker.
  const band = { x: 0, y: css.height * 0.3, width: css.width, height: css.height * 0.2 };
  let card = 0;
  for (const until = Date.now() + 10000; Date.now() < until; ) {
    const won = await page.screenshot({ path: join(outDir, 'stage1-won.png'), clip: band });
    card = await shareOfColour(page, won, [255, 199, 44]);
    if (card > 0.2 || lines.slice(mark).some((l) => l.includes('level_complete='))) break;
    await page.waitForTimeout(100);
  }
  check(card > 0.2, `the success card shows (${(card * 100).toFixed(1)}% of its band in its colour)`);
  const sound = await page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'));
  check(sound === 'running', `the sound plays after the first touch (${sound})`);

  await page.touchscreen.tap(css.width / 2, css.height * 0.8);
  const done = await waitForLine('level_complete=level_index:1', mark).then(() => true, () => false);
  check(done, '"level_complete" for stage 1');
  const next = await waitForLine('########## [start] current_stage:2', mark).then(() => true, () => false);
  check(next, 'stage 2 comes up');
  await waitForSaved(page);

  const reloadMark = lines.length;
  await page.reload();
  const resumed = await waitForLine('########## [start] current_stage:2', reloadMark).then(() => true, () => false);
  check(resumed, 'after a reload the saved game resumes at stage 2');
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(outDir, 'stage2-after-reload.png') });
  // A kill in the middle of a save: the skip button saves stage 3 as current, and the browser is
  // ended at once. The saved game that comes back is the one before or the one after, never none.
  const skipMark = lines.length;
  await page.touchscreen.tap(css.width * 0.88, css.height * 0.15);
  await waitForLine('=== SAVE DATA ===', skipMark);
  const killed = killBrowser(profile);
  await context.close().catch(() => {});
  context = await chromium.launchPersistentContext(profile, { executablePath: chromiumPath, headless: true, args, ...phone });
  const again = context.pages()[0] ?? (await context.newPage());
  again.on('console', (m) => lines.push(m.text()));
  const killMark = lines.length;
  await again.goto(url);
  const back = await waitForLine('########## [start] current_stage:', killMark).then((i) => lines[i], () => '');
  check(killed === 1 && /current_stage:[23]$/.test(back) && !lines.slice(killMark).some((l) => l.includes('=== RESET DATA ===')),
    `killed while saving, the saved game comes back (${back.replace(/^.*\[start\] /, '') || 'no stage'})`);

  // The page's query is a deep link: "?optout=1" opts out.
  const linkMark = lines.length;
  await again.goto(url + '?optout=1');
  const optedOut = await waitForLine('### KivoOptOut : Done OptOut', linkMark).then(() => true, () => false);
  check(optedOut && lines.slice(linkMark).some((l) => l.includes('### KivoDeeplink optout=1 : opting out')),
    'the page\'s query "?optout=1" reaches the deep-link receiver and opts out');

  const bad = lines.filter((l) => /page error|Aborted|exception/i.test(l));
  check(bad.length === 0, `no errors on the page${bad.length ? ': ' + bad.join(' | ') : ''}`);
  await context.close();
  context = null;

  // The consent query goes through the page's fetch: with a service that asks, the dialog shows
  // its (Japanese) message and the first stage waits. The settings come in as a --config file
  // that the page is handed before the program starts.
  const asking = await chromium.launch({ executablePath: chromiumPath, headless: true, args });
  try {
    const p = await asking.newPage(phone);
    const config = JSON.stringify({ consent: { developers: [{ endpoint: url + 'consent' }, { endpoint: url + 'consent' }] } });
    await p.addInitScript((text) => {
      let m;
      Object.defineProperty(window, 'Module', {
        configurable: true,
        get: () => m,
        set: (v) => {
          if (v && !v.testConfig) {
            v.testConfig = true;
            v.arguments = (v.arguments || []).concat(['--config', '/tmp/test-config.json']);
            v.preRun = [() => FS.writeFile('/tmp/test-config.json', text)];
          }
          m = v;
        },
      });
    }, config);
    const seen = [];
    p.on('console', (m) => seen.push(m.text()));
    await p.goto(url);
    const started = Date.now();
    while (Date.now() - started < timeoutMs && !seen.some((l) => l.includes('### KivoConsent Request : '))) await p.waitForTimeout(50);
    await p.waitForTimeout(1500);
    await p.screenshot({ path: join(outDir, 'consent-dialog.png') });
    check(consentAsked > 0 && !seen.some((l) => /KivoConsent (Request failed|unreadable)/.test(l)),
      `the consent query is answered through the page's fetch (${consentAsked} request)`);
    check(!seen.some((l) => l.includes('[start] current_stage')), 'the dialog holds the first stage back');
    check(!seen.some((l) => l.includes('no Japanese font')), 'the page carries the Japanese face');
    // "Agree" sits two thirds down the dialog; a tap on it lets the first stage come up.
    await p.touchscreen.tap(phone.viewport.width / 2, phone.viewport.height * 0.663);
    const until = Date.now() + timeoutMs;
    while (Date.now() < until && !seen.some((l) => l.includes('[start] current_stage:1'))) await p.waitForTimeout(50);
    check(seen.some((l) => l.includes('[start] current_stage:1')), 'a tap on "Agree" leads on to stage 1');
  } finally {
    await asking.close();
  }

  // A browser without WebGL 2 gets a plain message instead of a black page.
  const plain = await chromium.launch({ executablePath: chromiumPath, headless: true, args: [...args, '--disable-3d-apis'] });
  try {
    const p = await plain.newPage(phone);
    await p.goto(url);
    const text = await p.locator('#message').textContent({ timeout: timeoutMs });
    check(/needs WebGL 2/.test(text) && (await p.locator('#message').isVisible()), 'without WebGL 2 the page says so');
  } finally {
    await plain.close();
  }
} catch (e) {
  failures.push(String(e && e.stack ? e.stack : e));
  console.log(`FAIL ${e}`);
} finally {
  if (context) await context.close().catch(() => {});
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
if (failures.length) {
  console.log('--- the page\'s console ---\n' + lines.join('\n'));
  process.exit(1);
}
console.log(`browser test passed; screenshots in ${outDir}`);
