// Opens the reference page in headless Chromium: every index link must land
// on the detail table with that id, and the filter box must narrow the
// index. Saves a screenshot.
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
  await page.goto(pathToFileURL(page_path).href);
  const links = page.locator("table.index td.docleft a");

  results.push(await check("every index link lands on the table with its id", async () => {
    const count = await links.count();
    assert.ok(count > 10, `only ${count} index links`);
    for (let i = 0; i < count; i++) {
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

  await page.locator("#filter").fill("entity");
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: screenshot_path, fullPage: false });
} finally {
  await browser.close();
}
const failed = results.filter((ok) => !ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
