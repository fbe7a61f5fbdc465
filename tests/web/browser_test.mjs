// The web page played in headless Chromium: websockify serves it and joins each WebSocket, via
// a relay here that keeps what the door sends, to socat, which starts one door per connection.
// Usage: node browser_test.mjs PROGRAM SCREEN_ROWS OUTPUT_FOLDER (browser_test.sh checks the tools)
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const [program, screenRows, outputFolder] = process.argv.slice(2);
const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { chromium } = await import(path.join(source, 'web/node_modules/playwright-core/index.mjs'));

const DOOR_OPTIONS = ['--utf8', '--no-telnet', '--ask-name'];
const CALLER_ROWS = 23;  // rows 24 and 25 are past the door's text window
const running = [];
const browsers = [];
let webPort = 0;

// --- the bridge, and a relay that keeps each call's bytes ---

const calls = [];  // per connection: what the door sent, what the page sent, when bytes last came

function startRelay(doorPort) {
  const server = net.createServer(page => {
    const call = { fromDoor: [], fromPage: [], lastByte: Date.now() };
    calls.push(call);
    const door = net.connect(doorPort, '127.0.0.1');
    door.on('data', bytes => {
      call.fromDoor.push(bytes);
      call.lastByte = Date.now();
      page.write(bytes);
    });
    page.on('data', bytes => {
      call.fromPage.push(bytes);
      door.write(bytes);
    });
    door.on('end', () => page.end());
    page.on('end', () => door.end());
    door.on('error', () => page.destroy());
    page.on('error', () => door.destroy());
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function freePort() {
  return new Promise(resolve => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Read from the kernel's table: a connection to look would start a door on socat's port.
async function waitForListener(port, what) {
  const listening = `0100007F:${port.toString(16).toUpperCase().padStart(4, '0')} 00000000:0000 0A`;
  for (let tries = 0; tries < 100; ++tries) {
    if (fs.readFileSync('/proc/net/tcp', 'latin1').includes(listening)) return;
    await new Promise(resolve => setTimeout(resolve, 100));
  }
  throw new Error(`${what} never listened on port ${port}`);
}

function start(command, args, cwd) {
  const child = spawn(command, args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
  let errors = '';
  child.stderr.on('data', text => { errors += text; });
  child.errors = () => errors;
  running.push(child);
  return child;
}

function prepareFolders() {
  fs.rmSync(outputFolder, { recursive: true, force: true });
  const site = path.join(outputFolder, 'site');
  const door = path.join(outputFolder, 'door');
  fs.mkdirSync(door, { recursive: true });
  execFileSync(path.join(source, 'web/build-site'), [site]);
  for (const name of ['board.cfg', 'pony2.ANS', 'pony2.ASC']) {
    fs.copyFileSync(path.join(source, 'assets', name), path.join(door, name));
  }
  return { site, door };
}

before(async () => {
  const { site, door } = prepareFolders();
  const doorPort = await freePort();
  // The door probes nothing on a socketpair, and --no-telnet keeps option bytes off the page.
  start('socat', [`TCP-LISTEN:${doorPort},bind=127.0.0.1,reuseaddr,fork`,
    `EXEC:${program} ${DOOR_OPTIONS.join(' ')},nofork`], door);
  await waitForListener(doorPort, 'socat');
  const relay = await startRelay(doorPort);
  running.push({ kill: () => relay.close() });
  webPort = await freePort();
  const bridge = start('websockify', ['--web', site, `127.0.0.1:${webPort}`, `127.0.0.1:${relay.address().port}`]);
  await waitForListener(webPort, 'websockify').catch(error => {
    throw new Error(`${error.message}: ${bridge.errors()}`);
  });
});

after(async () => {
  for (const browser of browsers) await browser.close().catch(() => {});
  for (const child of running.reverse()) child.kill();
});

// --- the browser ---

// Debian's Chromium, off the network, in a new empty profile; software GL gives it WebGL.
// One browser per kind of device, shared by the tests.
const opened = new Map();
async function openBrowser(name, device) {
  if (!opened.has(name)) opened.set(name, launch(name, device));
  return opened.get(name);
}

async function launch(name, device) {
  const profile = path.join(outputFolder, `profile-${name}`);
  fs.mkdirSync(profile, { recursive: true });
  const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    // Chromium's sandbox cannot start as root; anyone else keeps it.
    chromiumSandbox: process.getuid?.() !== 0,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      // The screen's own scale, as the page's emulated one: WebGL sizes its canvas by the real one.
      `--force-device-scale-factor=${device.deviceScaleFactor}`],
    ...device,
  });
  browsers.push(context);
  return context;
}

async function openPage(context, query = '') {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', error => problems.push(error.message));
  page.problems = problems;
  await page.goto(`http://127.0.0.1:${webPort}/${query}`);
  return page;
}

function screenText(page) {
  return page.evaluate(() => {
    const buffer = window.term.buffer.active;
    const rows = [];
    for (let row = 0; row < window.term.rows; ++row) rows.push(buffer.getLine(buffer.baseY + row).translateToString(false));
    return rows;
  });
}

async function waitForText(page, text, timeout = 15000) {
  try {
    await page.waitForFunction(wanted => {
      const buffer = window.term.buffer.active;
      for (let row = 0; row < window.term.rows; ++row) {
        if (buffer.getLine(buffer.baseY + row).translateToString(false).includes(wanted)) return true;
      }
      return false;
    }, text, { timeout, polling: 50 });
  } catch (error) {
    throw new Error(`"${text}" never came on the page's screen:\n${(await screenText(page)).join('\n')}`);
  }
}

// Waits until the door has sent nothing for a while and the page has drawn all it was sent.
async function settle(page) {
  const call = calls[calls.length - 1];
  while (Date.now() - call.lastByte < 400) await new Promise(resolve => setTimeout(resolve, 50));
  await page.evaluate(() => new Promise(resolve => window.term.write('', resolve)));
}

function rowsOf(output) {
  return output.trimEnd().split('\n').map(line => {
    const [hex, glyphs] = line.split('\t');
    return { hex, glyphs };
  });
}

// The page's rows against libvterm's rendering of the same bytes, both in code page 437.
async function expectRowsMatchTheCapture(page, label) {
  await settle(page);
  const call = calls[calls.length - 1];
  const sent = Buffer.concat(call.fromDoor);
  const capture = path.join(outputFolder, `capture-${label.replace(/ /g, '-')}.bin`);
  fs.writeFileSync(capture, sent);
  const theirs = rowsOf(execFileSync(screenRows, ['render', capture, String(sent.length)], { encoding: 'utf8' }));
  const pageRows = await screenText(page);
  const codePoints = pageRows.map(row => [...row].map(c => c.codePointAt(0).toString(16)).join(' ')).join('\n');
  const mine = rowsOf(execFileSync(screenRows, ['map'], { input: codePoints + '\n', encoding: 'utf8' }));
  const differences = [];
  for (let row = 0; row < CALLER_ROWS; ++row) {
    if (mine[row]?.hex !== theirs[row]?.hex) {
      differences.push(`row ${row + 1}\n  page:     ${mine[row]?.glyphs}\n  libvterm: ${theirs[row]?.glyphs}`);
    }
  }
  assert.equal(differences.join('\n'), '', `at the ${label}, the page and libvterm differ`);
}

// --- pictures ---

// The pixels of a PNG as Chromium writes it: 8 bits a channel, RGB or RGBA, not interlaced.
function decodePng(png) {
  const width = png.readUInt32BE(16), height = png.readUInt32BE(20);
  const colourType = png[25], channels = colourType === 6 ? 4 : 3;
  assert.ok(png[24] === 8 && (colourType === 2 || colourType === 6) && png[28] === 0, 'an unexpected PNG form');
  const chunks = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
    if (type === 'IDAT') chunks.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const upLeft = y > 0 && x >= channels ? pixels[(y - 1) * stride + x - channels] : 0;
      const p = left + up - upLeft, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
      const paeth = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      const predictor = [0, left, up, (left + up) >> 1, paeth][filter];
      pixels[y * stride + x] = (line[x] + predictor) & 0xFF;
    }
  }
  return { width, height, pixel: (x, y) => [...pixels.subarray(y * stride + x * channels, y * stride + x * channels + 3)] };
}

// The runs of rows, in one pixel column of a cell row, that stand out from the background.
function litRuns(image, x, top, bottom, background) {
  const runs = [];
  let start = -1;
  for (let y = top; y <= bottom; ++y) {
    const lit = image.pixel(x, y).some((value, i) => Math.abs(value - background[i]) > 60);
    if (lit && start < 0) start = y;
    if (!lit && start >= 0) {
      runs.push(`${start - top}-${y - 1 - top}`);
      start = -1;
    }
  }
  if (start >= 0) runs.push(`${start - top}-${bottom - top}`);
  return runs.join(',');
}

// A run of ═ cells must show as two unbroken lines: every pixel column across it, the joins
// between cells included, lights the same two bands of rows.
async function expectUnbrokenDoubleLine(page, shot) {
  const rows = await screenText(page);
  const row = rows.findIndex(text => /═{8}/.test(text));
  assert.ok(row >= 0, 'the main menu has a double line');
  const first = rows[row].search(/═{8}/);
  let last = first;
  while (rows[row][last + 1] === '═') ++last;
  const box = await page.locator('.xterm-screen').boundingBox();
  const cellWidth = box.width / 80, cellHeight = box.height / 25;
  const image = decodePng(shot);
  const left = Math.ceil(box.x + first * cellWidth), right = Math.floor(box.x + (last + 1) * cellWidth) - 1;
  const top = Math.ceil(box.y + row * cellHeight), bottom = Math.floor(box.y + (row + 1) * cellHeight) - 1;
  const background = image.pixel(left, top);
  const pattern = litRuns(image, left, top, bottom, background);
  assert.equal(pattern.split(',').length, 2, `the double line shows as two lines, not "${pattern}"`);
  const broken = [];
  for (let x = left; x <= right; ++x) {
    const here = litRuns(image, x, top, bottom, background);
    if (here !== pattern) broken.push(`x=${x}: ${here || 'nothing'}`);
  }
  assert.deepEqual(broken.slice(0, 5), [], `the double line of row ${row + 1} is broken (lines at ${pattern})`);
}

// The PC's sixteen text colours; bold makes colours 0-7 their bright halves.
const CGA = ['000000', '0000AA', '00AA00', '00AAAA', 'AA0000', 'AA00AA', 'AA5500', 'AAAAAA',
  '555555', '5555FF', '55FF55', '55FFFF', 'FF5555', 'FF55FF', 'FFFF55', 'FFFFFF'];
const ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7];

function pcColour(ansi) {
  return CGA[ANSI_TO_PC[ansi & 7] + (ansi & 8)];
}

// Every full block shows its foreground and every blank its background, at the cell's middle
// pixel, in the CGA colour its attributes name, a bold foreground in the bright colour.
async function expectCgaColours(page, shot) {
  const cells = await page.evaluate(() => {
    const buffer = window.term.buffer.active, found = [];
    for (let row = 0; row < window.term.rows; ++row) {
      const line = buffer.getLine(buffer.baseY + row);
      for (let column = 0; column < window.term.cols; ++column) {
        const cell = line.getCell(column);
        if (cell.isInverse() || (row === buffer.cursorY && column === buffer.cursorX)) continue;
        if (cell.getChars() === '█' && cell.isFgPalette()) {
          found.push({ row, column, ansi: cell.getFgColor() + (cell.isBold() && cell.getFgColor() < 8 ? 8 : 0), bold: !!cell.isBold() });
        } else if ((cell.getChars() === ' ' || cell.getChars() === '') && cell.isBgPalette()) {
          found.push({ row, column, ansi: cell.getBgColor(), bold: false });
        }
      }
    }
    return found;
  });
  assert.ok(cells.some(cell => cell.bold), 'the screen has a bold full block to look at');
  const box = await page.locator('.xterm-screen').boundingBox();
  const image = decodePng(shot);
  const wrong = [];
  for (const { row, column, ansi } of cells) {
    const x = Math.floor(box.x + (column + 0.5) * box.width / 80), y = Math.floor(box.y + (row + 0.5) * box.height / 25);
    const shown = image.pixel(x, y).map(v => v.toString(16).padStart(2, '0')).join('').toUpperCase();
    if (shown !== pcColour(ansi)) wrong.push(`row ${row + 1} column ${column + 1}: ${shown}, not ${pcColour(ansi)}`);
  }
  assert.deepEqual(wrong.slice(0, 5), [], `of ${cells.length} cells, ${wrong.length} show another colour`);
}

// --- the page's measured size ---

async function expectFits(page, viewport) {
  const measured = await page.evaluate(() => {
    const box = element => element.getBoundingClientRect().toJSON();
    const canvas = window.term.element.querySelector('.xterm-screen canvas:not(.xterm-link-layer)');
    return {
      cols: window.term.cols, rows: window.term.rows,
      canvas: [canvas.width, canvas.height, Math.round(canvas.getBoundingClientRect().width * devicePixelRatio),
        Math.round(canvas.getBoundingClientRect().height * devicePixelRatio)],
      terminal: box(window.term.element.querySelector('.xterm-screen')),
      room: box(document.getElementById('screen')),
      keys: box(document.getElementById('keys')),
      status: box(document.getElementById('status')),
    };
  });
  assert.equal(`${measured.cols}x${measured.rows}`, '80x25');
  const { terminal, room } = measured;
  const inside = (inner, outer) => inner.left >= outer.left - 0.5 && inner.top >= outer.top - 0.5 &&
    inner.right <= outer.right + 0.5 && inner.bottom <= outer.bottom + 0.5;
  const whole = { left: 0, top: 0, right: viewport.width, bottom: viewport.height };
  assert.ok(inside(terminal, room), `the terminal ${JSON.stringify(terminal)} overflows its room ${JSON.stringify(room)}`);
  for (const part of ['keys', 'status']) assert.ok(inside(measured[part], whole), `the ${part} are off the window`);
  const [deviceWidth, deviceHeight, shownWidth, shownHeight] = measured.canvas;
  assert.equal(`${deviceWidth}x${deviceHeight}`, `${shownWidth}x${shownHeight}`, 'the canvas is drawn at the screen\'s own pixels');
  const filled = Math.max(terminal.width / room.width, terminal.height / room.height);
  assert.ok(filled > 0.9, `the terminal fills only ${Math.round(filled * 100)}% of its room`);
}

const DESKTOP = { viewport: { width: 1920, height: 1080 }, deviceScaleFactor: 1 };
const PHONE = { viewport: { width: 360, height: 640 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

// --- the tests ---

test('a whole call plays in the browser, and its screens are the ones libvterm draws of the same bytes', async () => {
  const context = await openBrowser('desktop', DESKTOP);
  const page = await openPage(context);
  assert.equal(await page.locator('#renderer').textContent(), 'WebGL', 'the page pins the WebGL renderer');
  await waitForText(page, 'Your name:');
  assert.ok(await page.evaluate(() => document.activeElement?.classList.contains('xterm-helper-textarea')),
    'the terminal has the keyboard focus on load');
  await expectFits(page, DESKTOP.viewport);
  assert.ok(await page.evaluate(() => window.term.options.fontSize) >= 30, 'the font grows with a large window');

  await page.keyboard.type('Jörg Rider');  // typed with no click: the focus was there
  await page.keyboard.press('Enter');
  await waitForText(page, 'Press <ENTER> to continue');
  await expectRowsMatchTheCapture(page, 'title');
  const call = calls[calls.length - 1];
  assert.ok(Buffer.concat(call.fromPage).includes(Buffer.from('Jörg Rider\r')), 'the page sends keys as UTF-8');

  await page.keyboard.press('Enter');
  await waitForText(page, 'New Player!');
  await waitForText(page, '│ Jörg Rider');  // the door's UTF-8 back on the page
  await page.keyboard.press('Enter');
  await waitForText(page, "Bang! they're off!");
  await expectRowsMatchTheCapture(page, 'main menu');
  const shot = await page.screenshot({ path: path.join(outputFolder, 'main-menu.png') });
  console.log(`# the main menu as drawn: ${path.join(outputFolder, 'main-menu.png')}`);
  await expectUnbrokenDoubleLine(page, shot);
  await expectCgaColours(page, shot);

  // The bet: the menus with the arrow keys, the stake typed.
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await waitForText(page, 'Pick yer pony');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await waitForText(page, 'Amount:');
  await page.keyboard.type('25');
  await page.keyboard.press('Enter');
  await waitForText(page, 'Win Place or Show');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await waitForText(page, "Bet: 25 'P'");
  await waitForText(page, 'Your horse: Honkey Tonk Women');

  await page.keyboard.press('Enter');  // Bang! they're off!
  await waitForText(page, 'Press <ENTER> to continue', 90000);
  await expectRowsMatchTheCapture(page, 'result');
  await page.keyboard.press('Enter');
  await waitForText(page, 'Races left today 4');

  await page.keyboard.type('Q');
  await waitForText(page, 'View High Scores?');
  await page.keyboard.press('Enter');
  await waitForText(page, 'High Scores');
  await waitForText(page, 'Jörg Rider');
  await waitForText(page, 'Press <ENTER> to exit to');
  await page.keyboard.press('Enter');

  await page.locator('#ended').waitFor({ state: 'visible' });
  assert.equal(await page.locator('#ended-text').textContent(), 'The call has ended.');
  const log = fs.readFileSync(path.join(outputFolder, 'door/gallopwinds.log'), 'utf8');
  assert.match(log, /name="Jörg Rider" event=race .*result=/, 'the race was run and logged');
  assert.match(log, /name="Jörg Rider" event=end how=quit /, 'the call ended at the exit prompt');
  await page.locator('#call-again').click();
  await waitForText(page, 'Your name:');
  assert.equal(calls.length >= 2 && calls[calls.length - 1] !== call, true, 'calling again makes a new call');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a bridge that is not there is said plainly, at the address ?ws= names', async () => {
  const context = await openBrowser('desktop', DESKTOP);
  const before = calls.length;
  const page = await openPage(context, `?ws=ws://127.0.0.1:${await freePort()}/`);
  await page.locator('#ended').waitFor({ state: 'visible' });
  assert.match(await page.locator('#ended-text').textContent(), /could not be reached at ws:\/\/127\.0\.0\.1:\d+\//);
  assert.ok(await page.locator('#call-again').isVisible());
  assert.equal(calls.length, before, 'the page went to the bridge it was given, not its own host');
  await page.close();
});

test('on a phone the page fits 80x25 and its on-screen keys play the menus and the stake field', async () => {
  const context = await openBrowser('phone', PHONE);
  const page = await openPage(context);
  await waitForText(page, 'Your name:');
  await expectFits(page, PHONE.viewport);
  const tap = key => page.locator(`#keys button[data-key="${key}"]`).tap();

  await page.keyboard.type('Tap Rider');
  await tap('enter');
  await waitForText(page, 'Press <ENTER> to continue');
  await tap('enter');
  await waitForText(page, 'New Player!');
  await tap('enter');
  await waitForText(page, "Bang! they're off!");
  await tap('down');
  await tap('enter');
  await waitForText(page, 'Pick yer pony');
  await tap('down');
  await tap('up');
  await tap('enter');
  await waitForText(page, 'Amount:');
  // The field takes two digits: Esc clears it, Backspace takes one back.
  for (const key of ['7', 'escape', '9', 'backspace', '1', '5', '0']) await tap(key);
  await waitForText(page, 'Amount:15 ');
  await tap('enter');
  await waitForText(page, 'Win Place or Show');
  await tap('enter');
  await waitForText(page, "Bet: 15 'W'");
  await waitForText(page, 'Your horse: Brown Sugar');
  assert.ok(await page.evaluate(() => document.activeElement?.classList.contains('xterm-helper-textarea')),
    'a tap on a key leaves the focus with the terminal');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('make web-play serves the page and its door on the loopback only, and Ctrl-C stops both', async () => {
  const folder = path.join(outputFolder, 'web-play');
  fs.mkdirSync(folder, { recursive: true });
  for (const name of ['board.cfg', 'pony2.ANS', 'pony2.ASC']) {
    fs.copyFileSync(path.join(source, 'assets', name), path.join(folder, name));
  }
  const [pagePort, doorPort] = [await freePort(), await freePort()];
  const play = spawn(path.join(source, 'web/play'),
    [program, folder, path.join(outputFolder, 'site'), String(pagePort), String(doorPort)],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  running.push(play);
  let said = '';
  play.stdout.on('data', text => { said += text; });
  const stopped = new Promise(resolve => play.on('exit', (code, signal) => resolve({ code, signal })));
  // Listening on 127.0.0.1 holds the port against every other IPv4 address.
  await waitForListener(doorPort, "web-play's door service");
  await waitForListener(pagePort, "web-play's bridge");
  for (let tries = 0; tries < 100 && !said.includes('Open '); ++tries) await new Promise(r => setTimeout(r, 100));
  assert.ok(said.includes(`Open http://127.0.0.1:${pagePort}/ in a browser.`), `it printed: ${said}`);

  const context = await openBrowser('desktop', DESKTOP);
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${pagePort}/`);
  await waitForText(page, 'Your name:');
  await page.keyboard.type('Play Rider');
  await page.keyboard.press('Enter');
  await waitForText(page, 'Press <ENTER> to continue');

  play.kill('SIGINT');
  assert.deepEqual(await stopped, { code: 0, signal: null });
  assert.match(said, /Stopped the door's service and the bridge\./);
  await page.locator('#ended').waitFor({ state: 'visible' });
  const tcp = fs.readFileSync('/proc/net/tcp', 'latin1');
  for (const port of [pagePort, doorPort]) {
    const hex = port.toString(16).toUpperCase().padStart(4, '0');
    assert.ok(!new RegExp(`^\\s*\\d+: [0-9A-F]{8}:${hex} 00000000:0000 0A`, 'm').test(tcp), `port ${port} still listens`);
  }
  await page.close();
});
