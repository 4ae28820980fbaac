// Opens the reference page in headless Chromium: every index link must land
// on the detail table with that id, the filter box must narrow the index,
// and the script a wiki page brings along (DrawRect's description) must not
// run: the page's Content Security Policy blocks it and says so on the
// console. With scripts off the page still shows everything. Saves a
// screenshot.
//   node reference_page_test.mjs PAGE.html SCREENSHOT.png
import assert from "node:assert/strict";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const [page_path, screenshot_path] = process.argv.slice(2);
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});

async function check(name, body) {
  try {
    await body();
    console.log(`ok - ${name}`);
    return true;
  } catch (error) {
    console.log(`not ok - ${name}\n${error.stack}`);
    return false;
  }
}

const results = [];
try {
  const page = await browser.newPage({ viewport: { width: 1000, height: 800 } });
  const policy_reports = [];
  page.on("console", (message) => {
    if (/Content Security Policy/.test(message.text())) policy_reports.push(message.text());
  });
  await page.goto(pathToFileURL(page_path).href);
  const links = page.locator("table.index td.docleft a");

  results.push(await check("every index link lands on the table with its id", async () => {
    const count = await links.count();
    assert.ok(count > 10, `only ${count} index links`);
    for (let i = 0; i < count; i++) {
      // A page that could not be fetched gives a record without a name, whose
      // link has no text to click.
      if ((await links.nth(i).textContent()) === "") continue;
      await links.nth(i).click();
      const landed = await page.evaluate(() => {
        const target = document.querySelector(":target");
        const wanted = decodeURIComponent(location.hash.slice(1));
        return { tag: target && target.tagName, cls: target && target.className,
                 id: target && target.id, wanted };
      });
      assert.equal(landed.tag, "TABLE", `link ${i} (${landed.wanted}) lands nowhere`);
      assert.equal(landed.cls, "doc");
      assert.equal(landed.id, landed.wanted);
    }
  }));

  results.push(await check("the filter narrows the index", async () => {
    const rows = page.locator("table.index tr");
    const total = await rows.count();
    const filter = page.locator("#filter");
    assert.ok(await filter.isVisible(), "the filter box is hidden");
    await filter.fill("camera");
    const shown = await page.locator("table.index tr:visible").allInnerTexts();
    assert.ok(shown.length > 0 && shown.length < total, `${shown.length} of ${total} shown`);
    for (const row of shown) assert.match(row.toLowerCase(), /camera/);
    await filter.fill("no such command");
    assert.equal(await page.locator("table.index tr:visible").count(), 0);
    assert.ok(await page.locator("#none").isVisible(), "no 'No command matches.'");
    await filter.fill("");
    assert.equal(await page.locator("table.index tr:visible").count(), total);
  }));

  results.push(await check("no script from the wiki runs, and the policy says why", async () => {
    const markers = () => page.evaluate(() => ({ ...document.documentElement.dataset }));
    assert.deepEqual(await markers(), {}, "a marker was set by the wiki's script");
    await page.locator("#drawing-guide").click();
    assert.deepEqual(await markers(), {}, "the javascript: link ran");
    // Every report is about one of the three, so neither our own filter
    // script nor the logo was blocked.
    const kinds = [/Executing inline script/, /Executing inline event handler/,
                   /Running the JavaScript URL/];
    for (const kind of kinds) {
      assert.ok(policy_reports.some((text) => kind.test(text)), `no report matching ${kind}`);
    }
    for (const text of policy_reports) {
      assert.ok(kinds.some((kind) => kind.test(text)), `unexpected report: ${text}`);
    }
    assert.ok(await page.locator("header img").evaluate((img) => img.naturalWidth > 0),
              "the logo did not load");
  }));

  results.push(await check("with scripts off the whole index shows, without the filter box",
                           async () => {
    const context = await browser.newContext({ javaScriptEnabled: false });
    try {
      const plain = await context.newPage();
      await plain.goto(pathToFileURL(page_path).href);
      assert.ok(!(await plain.locator("#filter").isVisible()), "a filter box that cannot filter");
      const rows = plain.locator("table.index tr");
      assert.equal(await plain.locator("table.index tr:visible").count(), await rows.count());
      await plain.locator("table.index td.docleft a", { hasText: "DrawRect" }).click();
      assert.equal(await plain.evaluate(() => location.hash), "#DrawRect");
      assert.ok(await plain.locator("table.doc#DrawRect").isVisible());
    } finally {
      await context.close();
    }
  }));

  await page.locator("#filter").fill("entity");
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: screenshot_path, fullPage: false });
} finally {
  await browser.close();
}
const failed = results.filter((ok) => !ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
