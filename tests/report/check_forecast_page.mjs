// Loads the report page of a forecast or of a hindcast in headless
// Chromium, driven over the DevTools protocol on a pipe, and checks it as a
// reader would see it: no console error, no uncaught exception, no request
// leaving the page (each is blocked and fails the check), every chart drawn
// (the pixels of each series' colour inside its plot area, the series
// drawn alone), and the texts of the input shown as text. Writes a
// screenshot of the whole page.
//
//   node check_forecast_page.mjs PAGE.html SCREENSHOT.png forecast|hindcast [--corrected] [--text=TEXT]
// (--text: a text the page must show as such, e.g. a crafted file name.)
// Exit status 0 when every check passes, 1 when one fails, 77 (skipped)
// when no Chromium is found (CHROMIUM names one, else chromium on PATH).
import { writeFileSync } from "node:fs";
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";

import { findChromium, openBrowser } from "./chromium.mjs";

const [page, screenshot, kind, ...flags] = process.argv.slice(2);
if (!page || !screenshot || !["forecast", "hindcast"].includes(kind)) {
  console.error("usage: node check_forecast_page.mjs PAGE.html SCREENSHOT.png forecast|hindcast [flags]");
  process.exit(2);
}
const corrected = flags.includes("--corrected");
const texts = flags.filter((f) => f.startsWith("--text=")).map((f) => f.slice(7));

const chromium = findChromium();
if (!chromium) {
  console.log("SKIP: no chromium found (install Debian's chromium or set CHROMIUM)");
  process.exit(77);
}

// The series each chart draws, by their index in the chart, and the colour
// each is drawn in; index 0: every series hidden, what the chart's hooks
// draw (the issue date).
const expected =
  kind === "forecast"
    ? {
        fan: [[1, "observed"], [2, "simulated"], [3, "outer"], [5, "median"], [0, "issue"], ...(corrected ? [[8, "raw"]] : [])],
        references: [[2, "ensemble"], [5, "climatology"], [7, "persistence"]],
      }
    : {
        skill: [[1, "ensemble"], [2, "ensemble"], ...(corrected ? [[3, "corrected"], [4, "corrected"]] : [])],
        spread: [[1, "ensemble"], ...(corrected ? [[2, "corrected"]] : [])],
        ranks: [[1, "ensemble"], ...(corrected ? [[2, "corrected"]] : [])],
        "reliability-low": [[1, "ensemble"], ...(corrected ? [[2, "corrected"]] : [])],
        "reliability-high": [[1, "ensemble"], ...(corrected ? [[2, "corrected"]] : [])],
      };

const { browser, listeners, send, fail, finish } = openBrowser(chromium, page);
const pageUrl = pathToFileURL(resolve(page)).href;
const allowed = (url) => url === pageUrl || url.startsWith("data:") || url.startsWith("blob:") || url === "about:blank";

async function main() {
  const { targetId } = await send("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
  const s = (method, params) => send(method, params, sessionId);
  const evaluate = async (expression) => {
    const r = await s("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error("in page: " + JSON.stringify(r.exceptionDetails));
    return r.result.value;
  };
  let loadedOk;
  const loaded = new Promise((ok) => { loadedOk = ok; });
  listeners.push((m) => {
    if (m.sessionId !== sessionId) return;
    const p = m.params;
    if (m.method === "Page.loadEventFired") loadedOk();
    else if (m.method === "Runtime.consoleAPICalled" && (p.type === "error" || p.type === "assert"))
      fail("console " + p.type + ": " + p.args.map((a) => a.value ?? a.description).join(" "));
    else if (m.method === "Runtime.exceptionThrown")
      fail("uncaught exception: " + (p.exceptionDetails.exception?.description || p.exceptionDetails.text));
    else if (m.method === "Log.entryAdded" && p.entry.level === "error")
      fail("browser error: " + p.entry.text + (p.entry.url ? " (" + p.entry.url + ")" : ""));
    else if (m.method === "Page.javascriptDialogOpening") {
      fail("the page opened a dialog: " + p.message);
      s("Page.handleJavaScriptDialog", { accept: false });
    } else if (m.method === "Fetch.requestPaused") {
      if (allowed(p.request.url)) s("Fetch.continueRequest", { requestId: p.requestId });
      else {
        fail("request leaving the page (blocked): " + p.request.url);
        s("Fetch.failRequest", { requestId: p.requestId, errorReason: "BlockedByClient" });
      }
    }
  });
  await s("Runtime.enable");
  await s("Log.enable");
  await s("Page.enable");
  await s("Fetch.enable", { patterns: [{ urlPattern: "*" }] });
  await s("Emulation.setDeviceMetricsOverride", { width: 1280, height: 900, deviceScaleFactor: 1, mobile: false });
  const nav = await s("Page.navigate", { url: pageUrl });
  if (nav.errorText) throw new Error("cannot load " + pageUrl + ": " + nav.errorText);
  await loaded;
  await evaluate(`new Promise((ok, ko) => {
    const t0 = performance.now();
    (function poll() {
      if (document.documentElement.getAttribute("data-charts") === "drawn") return ok(true);
      if (performance.now() - t0 > 20000) return ko(new Error("charts not drawn"));
      setTimeout(poll, 50);
    })();
  })`);

  const counts = await evaluate(`(async () => {
    const expected = ${JSON.stringify(expected)};
    const hex = (c) => [1, 3, 5].map((i) => parseInt(c.slice(i, i + 2), 16));
    const out = {};
    for (const name of Object.keys(expected)) {
      const u = window.orvalisCharts[name];
      if (!u) { out[name] = null; continue; }
      out[name] = [];
      for (const [index, colour] of expected[name]) {
        for (let i = 1; i < u.series.length; i++) u.setSeries(i, { show: i === index });
        await new Promise((ok) => requestAnimationFrame(() => ok()));
        const b = u.bbox;
        const img = u.ctx.getImageData(Math.round(b.left), Math.round(b.top), Math.round(b.width), Math.round(b.height)).data;
        const [r, g, bl] = hex(window.orvalisColours[colour]);
        let n = 0;
        for (let i = 0; i < img.length; i += 4)
          if (img[i + 3] > 200 && Math.abs(img[i] - r) < 30 && Math.abs(img[i + 1] - g) < 30 && Math.abs(img[i + 2] - bl) < 30) n++;
        out[name].push(n);
      }
      for (let i = 1; i < u.series.length; i++) u.setSeries(i, { show: true });
    }
    await new Promise((ok) => requestAnimationFrame(() => ok()));
    return out;
  })()`);
  for (const [chart, series] of Object.entries(expected)) {
    if (!counts[chart]) { fail("chart " + chart + " missing"); continue; }
    series.forEach(([index, colour], k) => {
      if (counts[chart][k] < 10) fail(`chart ${chart}: series ${index} (${colour}) not drawn (${counts[chart][k]} pixels of its colour)`);
    });
  }
  const shown = await evaluate("document.body.innerText");
  for (const t of texts) if (!shown.includes(t)) fail("the page does not show the text " + JSON.stringify(t));
  const injected = await evaluate("document.querySelectorAll('img, iframe, object, embed').length");
  if (injected) fail(`the page holds ${injected} elements no page of the toolbox writes (markup injected)`);

  const metrics = await s("Page.getLayoutMetrics");
  const height = Math.ceil(metrics.cssContentSize?.height || metrics.contentSize.height);
  await s("Emulation.setDeviceMetricsOverride", { width: 1280, height, deviceScaleFactor: 1, mobile: false });
  await evaluate("window.dispatchEvent(new Event('resize')); new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)))");
  const shot = await s("Page.captureScreenshot", { format: "png", clip: { x: 0, y: 0, width: 1280, height, scale: 1 } });
  writeFileSync(screenshot, Buffer.from(shot.data, "base64"));

  await new Promise((ok) => setTimeout(ok, 100)); // late console errors
  browser.removeAllListeners("exit");
  finish();
}

main().catch((e) => finish(e.message));
