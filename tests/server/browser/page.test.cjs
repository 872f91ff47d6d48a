// The phone page in Debian's headless Chromium, driven by puppeteer-core against a real
// nalvo-server on 127.0.0.1: choose a city, type "ben xe" and pick a suggestion, find, see the
// cards and the strip; the route list; errors shown; a screenshot at 360 x 740.
//
// Run by CTest: node page.test.cjs SERVER DATA_DIR WEB_DIR SCREENSHOT_DIR
// Exit 0 all passed, 1 a check failed, 77 Chromium cannot start here (skipped, with the reason).
'use strict';

const assert = require('node:assert/strict');
const {spawn} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const [serverPath, dataDir, webDir, shotDir] = process.argv.slice(2);
const SKIP = 77;
const chromium = process.env.NALVO_CHROMIUM || '/usr/bin/chromium';

let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (e) {
  console.error('puppeteer-core is not installed: run scripts/install-deps.sh (' + e.message + ')');
  process.exit(1);
}
const strip = require(path.join(webDir, 'strip.js'));

function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(serverPath, ['--data', dataDir, '--web', webDir, '--listen',
      '127.0.0.1:0', '--reload-ms', '0'], {stdio: ['ignore', 'ignore', 'pipe']});
    let log = '';
    const timer = setTimeout(() => reject(new Error('server did not listen:\n' + log)), 30000);
    child.stderr.on('data', (chunk) => {
      log += chunk;
      const m = /listening on 127\.0\.0\.1:(\d+)/.exec(log);
      if (m) {
        clearTimeout(timer);
        resolve({child, port: Number(m[1])});
      }
    });
    child.on('exit', (code) => reject(new Error('server ended (' + code + '):\n' + log)));
  });
}

const results = [];
async function check(name, body) {
  try {
    await body();
    results.push([name, null]);
    console.log('ok   ' + name);
  } catch (e) {
    results.push([name, e]);
    console.log('FAIL ' + name + '\n     ' + (e.stack || e).toString().split('\n').join('\n     '));
  }
}

async function main() {
  if (!fs.existsSync(chromium)) {
    console.log('SKIP: no Chromium at ' + chromium);
    return SKIP;
  }
  let browser;
  try {
    const args = ['--disable-dev-shm-usage', '--font-render-hinting=none'];
    if (typeof process.getuid === 'function' && process.getuid() === 0) {
      args.push('--no-sandbox'); // Chromium refuses its sandbox as root
    }
    browser = await puppeteer.launch({executablePath: chromium, args, headless: true,
      timeout: 60000});
  } catch (e) {
    console.log('SKIP: Chromium cannot start here: ' + e.message.split('\n')[0]);
    return SKIP;
  }

  const {child, port} = await startServer();
  const base = 'http://127.0.0.1:' + port + '/';
  const page = await browser.newPage();
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') {
      pageErrors.push(m.text());
    }
  });
  await page.setViewport({width: 360, height: 740, deviceScaleFactor: 1});
  page.setDefaultTimeout(15000);

  try {
    await check('the strip layout: colours readable, rows in order', async () => {
      for (const colour of strip.PALETTE) {
        assert.ok(strip.contrast(colour, '#FFFFFF') >= 3, colour + ' on white');
        assert.ok(strip.contrast(colour, strip.badgeText(colour)) >= 4.5, colour + ' badge');
      }
      assert.equal(strip.routeColour(3), strip.routeColour(3 + strip.PALETTE.length));
      assert.equal(strip.routeColour(-1), strip.PALETTE[strip.PALETTE.length - 1]);
      const rows = strip.layoutStrip({seconds: 2580, legs: [
        {walk_m: 120, from: 'A', to: 'B'},
        {route: 3, from: 'B', to: 'D', stops: ['B', 'C', 'D']},
        {route: 8, from: 'D', to: 'E', stops: ['D', 'E']},
        {walk_m: 60, from: 'E', to: 'F'},
        {route: 5, from: 'F', to: 'H', stops: ['F', 'G', 'H']},
      ]});
      assert.deepEqual(rows.map((r) => r.kind),
        ['walk', 'ride', 'change', 'ride', 'walk', 'change', 'ride', 'end']);
      assert.deepEqual(rows[1].between, ['C']);
      assert.equal(rows[1].stops, 2);
      assert.equal(rows[7].minutes, 43);
      assert.equal(strip.summary({rides: 2, stops_ridden: 17, walk_m: 150, seconds: 2580}),
        '2 tuyến · 17 trạm · đi bộ 150 m · khoảng 43 phút');
      assert.equal(strip.summary({rides: 0, stops_ridden: 0, walk_m: 300, seconds: 300}),
        'Đi bộ 300 m · khoảng 5 phút');
      // The application's palette and texts (picture/Palette.h, picture/TripStrip.h).
      assert.deepEqual(strip.PALETTE, ['#332288', '#41A291', '#117733', '#999933', '#CC6677',
        '#882255', '#AA4499']);
      assert.equal(strip.routeColour(10), '#999933');
      assert.equal(strip.walkText(0), 'Đi bộ 0 m · cùng nơi');
      assert.equal(strip.changeText(), 'Chuyển tuyến · khoảng 5 phút');
      assert.equal(strip.passedText(6, false), 'Qua 6 điểm dừng ▸');
    });

    await page.goto(base, {waitUntil: 'load'});
    await page.waitForSelector('body[data-ready="1"]');

    await check('cities listed; choosing one shows its routes', async () => {
      const cities = await page.$$eval('#city option', (o) => o.map((x) => x.value));
      assert.deepEqual(cities, ['CanTho', 'HaNoi', 'HaiPhong']);
      await page.select('#city', 'HaNoi');
      await page.waitForFunction(() => document.querySelectorAll('#routes details').length === 25);
      assert.equal(await page.evaluate(() => location.hash), '#HaNoi');
    });

    await check('typing "ben xe" suggests stops; a click picks one', async () => {
      await page.type('#from', 'ben xe');
      await page.waitForSelector('#from-list li');
      const names = await page.$$eval('#from-list li', (li) => li.map((x) => x.textContent));
      assert.ok(names.length >= 2);
      for (const name of names) {
        assert.match(name, /^Bến xe /);
      }
      assert.equal(await page.$eval('#from', (i) => i.getAttribute('aria-expanded')), 'true');
      await page.click('#from-list li');
      assert.equal(await page.$eval('#from', (i) => i.value), names[0]);
      assert.equal(await page.$eval('#from-list', (l) => l.hidden), true);
    });

    await check('the keyboard picks a suggestion too', async () => {
      await page.focus('#to');
      await page.keyboard.type('ba la');
      await page.waitForSelector('#to-list li');
      await page.keyboard.press('ArrowDown');
      const active = await page.$eval('#to', (i) => i.getAttribute('aria-activedescendant'));
      assert.equal(active, 'to-list-0');
      await page.keyboard.press('Enter');
      assert.equal(await page.$eval('#to', (i) => i.value), 'Ba La');
    });

    await check('finding shows cards with the strip in the route colours', async () => {
      await page.click('#find');
      await page.waitForSelector('#results .card .strip .ride');
      const from = await page.$eval('#from', (i) => i.value);
      const card = await page.$eval('#results .card', (c) => ({
        title: c.querySelector('h3').textContent,
        badge: c.querySelector('.badge').textContent,
        badgeBg: getComputedStyle(c.querySelector('.badge')).backgroundColor,
        badgeFg: getComputedStyle(c.querySelector('.badge')).color,
        rail: getComputedStyle(c.querySelector('.ride .rail')).backgroundColor,
        stops: Array.from(c.querySelectorAll('.ride > .stop')).map((s) => s.textContent),
        end: c.querySelector('.end .note').textContent,
      }));
      assert.match(card.badge, /^Tuyến -?\d+$/);
      assert.match(card.title, /tuyến · \d+ trạm · khoảng \d+ phút/);
      assert.equal(card.stops[0], from);
      assert.equal(card.stops[card.stops.length - 1], 'Ba La');
      assert.match(card.end, /^Đến Ba La/);
      const route = Number(card.badge.replace('Tuyến ', ''));
      const hex = strip.routeColour(route);
      const rgb = 'rgb(' + [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ') + ')';
      assert.equal(card.badgeBg, rgb);
      assert.equal(card.rail, rgb);
      const fg = card.badgeFg === 'rgb(255, 255, 255)' ? '#FFFFFF' : '#000000';
      assert.ok(strip.contrast(hex, fg) >= 4.5);
    });

    await check('the stops in between unfold on a tap', async () => {
      const more = await page.$('#results .card .more');
      assert.ok(more, 'a ride with stops in between');
      assert.equal(await more.evaluate((b) => b.nextElementSibling.hidden), true);
      await more.click();
      assert.equal(await more.evaluate((b) => b.getAttribute('aria-expanded')), 'true');
      assert.equal(await more.evaluate((b) => b.nextElementSibling.hidden), false);
    });

    fs.mkdirSync(shotDir, {recursive: true});
    const shot = path.join(shotDir, 'web-trip-360x740.png');
    await page.screenshot({path: shot});
    console.log('screenshot: ' + shot);

    await check('a trip with one change draws two rides and the change', async () => {
      await page.$eval('#from', (i) => { i.value = ''; });
      await page.$eval('#to', (i) => { i.value = ''; });
      // Found through the API: a pair whose answer is a change, from the city's own network.
      const pair = await page.evaluate(async () => {
        const stops = (await (await fetch('/api/HaNoi/stops')).json()).stops.map((s) => s.name);
        for (let i = 0; i < stops.length; i += 3) {
          for (let j = stops.length - 1; j > 0; j -= 5) {
            const q = new URLSearchParams({from: stops[i], to: stops[j]});
            const t = await (await fetch('/api/HaNoi/trip?' + q)).json();
            if (t.kind === 'change') {
              return [stops[i], stops[j]];
            }
          }
        }
        return null;
      });
      assert.ok(pair, 'HaNoi has a trip with a change');
      await page.type('#from', pair[0]);
      await page.keyboard.press('Escape');
      await page.type('#to', pair[1]);
      await page.keyboard.press('Escape');
      await page.click('#find');
      await page.waitForSelector('#results .card .change');
      const kinds = await page.$eval('#results .card .strip',
        (s) => Array.from(s.children).map((li) => li.className));
      // Two rides with the change between them (the planner may walk between two stops of one
      // place on the way), and the end last.
      assert.equal(kinds.filter((k) => k === 'ride').length, 2, kinds.join());
      assert.ok(kinds.indexOf('change') > kinds.indexOf('ride'), kinds.join());
      assert.equal(kinds[kinds.length - 1], 'end');
    });

    await check('the swap button exchanges the stops', async () => {
      const before = await page.$$eval('#from, #to', (i) => i.map((x) => x.value));
      await page.click('#swap');
      const after = await page.$$eval('#from, #to', (i) => i.map((x) => x.value));
      assert.deepEqual(after, [before[1], before[0]]);
    });

    await check('a route opens with its stops, outbound and return', async () => {
      const first = await page.$('#routes details summary');
      await first.click();
      await page.waitForSelector('#routes details[open] .lines h4');
      const headings = await page.$$eval('#routes details[open] .lines h4',
        (h) => h.map((x) => x.textContent));
      assert.deepEqual(headings, ['Chiều đi', 'Chiều về']);
      const stops = await page.$$eval('#routes details[open] .lines ol li', (l) => l.length);
      assert.ok(stops > 4);
    });

    await check('labels and roles for keyboards and screen readers', async () => {
      const a11y = await page.evaluate(() => ({
        labelled: Array.from(document.querySelectorAll('input, select')).every(
          (e) => e.labels && e.labels.length === 1 && e.labels[0].textContent.trim() !== ''),
        combos: Array.from(document.querySelectorAll('[role=combobox]')).map(
          (e) => document.getElementById(e.getAttribute('aria-controls')).getAttribute('role')),
        swap: document.getElementById('swap').getAttribute('aria-label'),
        lang: document.documentElement.lang,
        live: document.getElementById('status').getAttribute('role'),
      }));
      assert.equal(a11y.labelled, true);
      assert.deepEqual(a11y.combos, ['listbox', 'listbox']);
      assert.equal(a11y.swap, 'Đổi điểm đi và điểm đến');
      assert.equal(a11y.lang, 'vi');
      assert.equal(a11y.live, 'status');
    });

    await check('no error so far in the page', async () => {
      assert.deepEqual(pageErrors, []);
    });

    await check('an unknown stop is said, in the error box', async () => {
      await page.$eval('#to', (i) => { i.value = ''; });
      await page.type('#to', 'zzzz qqqq');
      await page.keyboard.press('Escape');
      await page.click('#find');
      await page.waitForSelector('#errors:not([hidden])');
      const text = await page.$eval('#errors', (e) => e.textContent);
      assert.match(text, /không có trạm nào tên 'zzzz qqqq'/);
      assert.equal(await page.$eval('#errors', (e) => e.getAttribute('role')), 'alert');
    });

    await check('a script error is shown, not swallowed', async () => {
      // Faults of the page's own scripts, thrown from a script of its origin (the policy of
      // the page admits no inline script, so it is set aside for this one check).
      pageErrors.length = 0;
      await page.setBypassCSP(true);
      await page.reload({waitUntil: 'load'});
      await page.waitForSelector('body[data-ready="1"]');
      await page.addScriptTag({content:
        "setTimeout(() => { throw new Error('thử lỗi'); }, 0);" +
        "Promise.reject(new Error('lời hứa hỏng'));"});
      await page.waitForFunction(() => {
        const text = document.getElementById('errors').textContent;
        return text.includes('Lỗi trang: Uncaught Error: thử lỗi') || text.includes('thử lỗi');
      });
      await page.waitForFunction(
        () => document.getElementById('errors').textContent.includes('lời hứa hỏng'));
      assert.equal(await page.$eval('#errors', (e) => e.hidden), false);
      assert.equal(pageErrors.length, 2); // and the browser saw them as uncaught too
      await page.setBypassCSP(false);
    });

    await check('readable at 320 px: nothing wider than the screen', async () => {
      await page.setViewport({width: 320, height: 640, deviceScaleFactor: 1});
      await page.reload({waitUntil: 'load'});
      await page.waitForSelector('body[data-ready="1"]');
      const width = await page.evaluate(() => document.documentElement.scrollWidth);
      assert.ok(width <= 320, 'page is ' + width + ' px wide');
    });
  } finally {
    await browser.close();
    child.kill('SIGTERM');
  }

  const failed = results.filter(([, e]) => e).length;
  console.log((results.length - failed) + ' passed, ' + failed + ' failed');
  return failed ? 1 : 0;
}

main().then((code) => process.exit(code), (e) => {
  console.error(e);
  process.exit(1);
});
