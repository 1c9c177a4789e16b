// Loads a report page in headless Chromium, driven over the DevTools
// protocol on a pipe, and checks it as a reader would see it: no console
// error, no uncaught exception, no request leaving the page (each is
// blocked and fails the check), every chart drawn (its canvas holds pixels
// of its series' colours inside the plot area), the hydrograph zooming
// under the mouse wheel and panning under Shift and drag. Writes a
// screenshot of the whole page.
//
//   node check_page.mjs PAGE.html SCREENSHOT.png [--decimated | --not-decimated] [--calibration] [--balance]
//                       [--snow] [--screenshot-scale=S]
// (--screenshot-scale=0.7 draws the screenshot at 0.7 of its size, as for
// the picture in the README.)
// Exit status 0 when every check passes, 1 when one fails, 77 (skipped)
// when no Chromium is found (CHROMIUM names one, else chromium on PATH).
import { writeFileSync } from "node:fs";
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";

import { findChromium, openBrowser } from "./chromium.mjs";

const [page, screenshot, ...flags] = process.argv.slice(2);
if (!page || !screenshot) {
  console.error("usage: node check_page.mjs PAGE.html SCREENSHOT.png [flags]");
  process.exit(2);
}

const chromium = findChromium();
if (!chromium) {
  console.log("SKIP: no chromium found (install Debian's chromium or set CHROMIUM)");
  process.exit(77);
}

const { browser, listeners, send, waitFor, fail, finish } = openBrowser(chromium, page);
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

  listeners.push((m) => {
    if (m.sessionId !== sessionId) return;
    const p = m.params;
    if (m.method === "Runtime.consoleAPICalled" && (p.type === "error" || p.type === "assert"))
      fail("console " + p.type + ": " + p.args.map((a) => a.value ?? a.description).join(" "));
    else if (m.method === "Runtime.exceptionThrown")
      fail("uncaught exception: " + (p.exceptionDetails.exception?.description || p.exceptionDetails.text));
    else if (m.method === "Log.entryAdded" && p.entry.level === "error")
      fail("browser error: " + p.entry.text + (p.entry.url ? " (" + p.entry.url + ")" : ""));
    else if (m.method === "Network.requestWillBeSent" && !allowed(p.request.url))
      fail("request leaving the page: " + p.request.url);
    else if (m.method === "Fetch.requestPaused") {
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
  await s("Network.enable");
  await s("Fetch.enable", { patterns: [{ urlPattern: "*" }] });
  await s("Emulation.setDeviceMetricsOverride", { width: 1280, height: 900, deviceScaleFactor: 1, mobile: false });

  const loaded = waitFor((m) => m.sessionId === sessionId && m.method === "Page.loadEventFired", "the page to load");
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

  // Each series drawn alone, then the pixels of its colour counted inside
  // the chart's plot area: a series hidden under another still shows.
  const expected = {
    hydrograph: { rainfall: 1, observed: 2, simulated: 3 },
    duration: { observed: 1, simulated: 2 },
    regime: { rainfall: 1, pe: 2, observed: 3, simulated: 4 },
    scatter: { simulated: 1 },
  };
  const counts = await evaluate(`(async () => {
    const expected = ${JSON.stringify(expected)};
    const hex = (c) => [1, 3, 5].map((i) => parseInt(c.slice(i, i + 2), 16));
    const out = {};
    for (const name of Object.keys(expected)) {
      const u = window.orvalisCharts[name];
      if (!u) { out[name] = null; continue; }
      const found = {};
      for (const [series, index] of Object.entries(expected[name])) {
        for (let i = 1; i < u.series.length; i++) u.setSeries(i, { show: i === index });
        await new Promise((ok) => requestAnimationFrame(() => ok()));
        const b = u.bbox;
        const img = u.ctx.getImageData(Math.round(b.left), Math.round(b.top), Math.round(b.width), Math.round(b.height)).data;
        const [r, g, bl] = hex(window.orvalisColours[series]);
        let n = 0;
        for (let i = 0; i < img.length; i += 4)
          if (img[i + 3] > 200 && Math.abs(img[i] - r) < 40 && Math.abs(img[i + 1] - g) < 40 && Math.abs(img[i + 2] - bl) < 40) n++;
        found[series] = n;
      }
      for (let i = 1; i < u.series.length; i++) u.setSeries(i, { show: true });
      out[name] = found;
    }
    await new Promise((ok) => requestAnimationFrame(() => ok()));
    return out;
  })()`);
  // The snow panel: drawn by its own script, its mean pack in its colour
  // and a line per layer.
  if (flags.includes("--snow")) {
    const snow = await evaluate(`(async () => {
      const t0 = performance.now();
      while (document.documentElement.getAttribute("data-snow") !== "drawn" && performance.now() - t0 < 20000)
        await new Promise((ok) => setTimeout(ok, 50));
      const u = window.orvalisCharts.snow;
      if (!u) return null;
      const data = JSON.parse(document.getElementById("report-data").textContent).snow;
      for (let i = 1; i < u.series.length; i++) u.setSeries(i, { show: i === 1 });
      await new Promise((ok) => requestAnimationFrame(() => ok()));
      const b = u.bbox;
      const img = u.ctx.getImageData(Math.round(b.left), Math.round(b.top), Math.round(b.width), Math.round(b.height)).data;
      let n = 0;
      for (let i = 0; i < img.length; i += 4)
        if (img[i + 3] > 200 && Math.abs(img[i] - 0x1f) < 40 && Math.abs(img[i + 1] - 0x3a) < 40 && Math.abs(img[i + 2] - 0x93) < 40) n++;
      for (let i = 1; i < u.series.length; i++) u.setSeries(i, { show: true });
      return { pixels: n, lines: u.series.length - 2, layers: data.layers.length, peak: Math.max(...data.mean) };
    })()`);
    if (!snow) fail("no snow panel");
    else {
      if (snow.pixels < 10) fail(`snow panel: the mean pack is not drawn (${snow.pixels} pixels of its colour)`);
      if (snow.lines !== snow.layers || snow.layers < 1) fail(`snow panel: ${snow.lines} lines for ${snow.layers} layers`);
      if (!(snow.peak > 0)) fail("snow panel: no snow in the mean pack");
    }
  }
  for (const [chart, series] of Object.entries(expected)) {
    if (!counts[chart]) { fail("chart " + chart + " missing"); continue; }
    for (const name of Object.keys(series))
      if (counts[chart][name] < 10) fail(`chart ${chart}: ${name} not drawn (${counts[chart][name]} pixels of its colour)`);
  }

  // The screenshot of the whole page, as it first shows.
  const metrics = await s("Page.getLayoutMetrics");
  const height = Math.ceil(metrics.cssContentSize?.height || metrics.contentSize.height);
  await s("Emulation.setDeviceMetricsOverride", { width: 1280, height, deviceScaleFactor: 1, mobile: false });
  await evaluate("window.dispatchEvent(new Event('resize')); new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)))");
  const scaleFlag = flags.find((f) => f.startsWith("--screenshot-scale="));
  const scale = scaleFlag ? Number(scaleFlag.split("=")[1]) : 1;
  const shot = await s("Page.captureScreenshot", {
    format: "png", clip: { x: 0, y: 0, width: 1280, height, scale },
  });
  writeFileSync(screenshot, Buffer.from(shot.data, "base64"));

  // Zoom with the wheel, then pan with Shift and drag, over the hydrograph.
  const box = await evaluate(`(() => { const r = window.orvalisCharts.hydrograph.over.getBoundingClientRect();
    window.scrollTo(0, 0); return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: r.width }; })()`);
  const span = () => evaluate(`(() => { const x = window.orvalisCharts.hydrograph.scales.x; return [x.min, x.max]; })()`);
  const before = await span();
  await s("Input.dispatchMouseEvent", { type: "mouseMoved", x: box.x, y: box.y });
  await s("Input.dispatchMouseEvent", { type: "mouseWheel", x: box.x, y: box.y, deltaX: 0, deltaY: -400 });
  await evaluate("new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)))");
  const zoomed = await span();
  if (!(zoomed[1] - zoomed[0] < (before[1] - before[0]) * 0.9)) fail("the wheel did not zoom the hydrograph: " + JSON.stringify([before, zoomed]));
  const shift = 8; // the Shift modifier
  await s("Input.dispatchMouseEvent", { type: "mousePressed", x: box.x, y: box.y, button: "left", clickCount: 1, modifiers: shift });
  await s("Input.dispatchMouseEvent", { type: "mouseMoved", x: box.x + box.w / 4, y: box.y, button: "left", modifiers: shift });
  await s("Input.dispatchMouseEvent", { type: "mouseReleased", x: box.x + box.w / 4, y: box.y, button: "left", clickCount: 1, modifiers: shift });
  await evaluate("new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)))");
  const panned = await span();
  if (!(panned[0] < zoomed[0]) || Math.abs((panned[1] - panned[0]) - (zoomed[1] - zoomed[0])) > 1e-6 * (zoomed[1] - zoomed[0]))
    fail("Shift and drag did not pan the hydrograph: " + JSON.stringify([zoomed, panned]));

  // What a redraw of the whole hydrograph costs, for information.
  const redraw = await evaluate(`(async () => { const u = window.orvalisCharts.hydrograph; const t = u.data[0];
    const t0 = performance.now();
    for (let i = 0; i < 10; i++) { u.setScale("x", { min: t[0], max: t[t.length - 1] - i }); await null; }
    return (performance.now() - t0) / 10; })()`);
  const points = await evaluate("window.orvalisCharts.hydrograph.data[0].length");
  console.log(`hydrograph: ${points} points drawn, ${redraw.toFixed(1)} ms per full redraw`);

  const facts = await evaluate(`({
    decimated: !!document.getElementById("decimation"),
    calibrated: document.querySelectorAll("td.calibrated").length,
    balance: !!document.querySelector("table.balance"),
  })`);
  if (flags.includes("--decimated") && !facts.decimated) fail("the page does not say the hydrograph is decimated");
  if (flags.includes("--not-decimated") && facts.decimated) fail("the page says it decimated a series it should draw whole");
  if (flags.includes("--calibration") && facts.calibrated !== 1) fail("the calibrated criterion is not marked");
  if (flags.includes("--balance") && !facts.balance) fail("no water balance table");

  await new Promise((ok) => setTimeout(ok, 100)); // late console errors
  browser.removeAllListeners("exit");
  finish();
}

main().catch((e) => finish(e.message));
