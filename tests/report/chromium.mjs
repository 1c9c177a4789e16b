// The headless Chromium the report page checks drive: found on PATH (or
// named by CHROMIUM), started on a profile of its own with the DevTools
// protocol on a pipe, and ended with the checks' verdict.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export function findChromium() {
  if (process.env.CHROMIUM) return existsSync(process.env.CHROMIUM) ? process.env.CHROMIUM : null;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim() || null;
    } catch {
      // not this one
    }
  }
  return null;
}

// Starts chromium for the check of page; returns the browser process, the
// listeners of the protocol's events, its send and waitFor, fail (records
// a failure) and finish (ends the check: status 1 with the failures, else
// 0; error, when given, is one more failure).
export function openBrowser(chromium, page) {
  const failures = [];
  const fail = (text) => failures.push(text);
  const profile = mkdtempSync(join(tmpdir(), "orvalis-chromium-"));
  const args = [
    "--headless", "--remote-debugging-pipe", "--no-first-run", "--no-default-browser-check",
    "--disable-gpu", "--disable-extensions", "--disable-background-networking", "--disable-sync",
    "--disable-component-update", "--disable-default-apps", "--mute-audio", "--hide-scrollbars",
    `--user-data-dir=${profile}`, "about:blank",
  ];
  if (process.getuid && process.getuid() === 0) args.unshift("--no-sandbox");
  const browser = spawn(chromium, args, { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
  let browserLog = "";
  browser.stderr.on("data", (d) => { browserLog = (browserLog + d).slice(-4000); });

  const deadline = setTimeout(() => finish("timed out after 90 s"), 90000);

  function finish(error) {
    clearTimeout(deadline);
    if (error) fail(error);
    try { browser.kill("SIGKILL"); } catch { /* gone */ }
    try { rmSync(profile, { recursive: true, force: true }); } catch { /* left */ }
    if (failures.length) {
      for (const f of failures) console.log("FAIL: " + f);
      if (error) console.log(browserLog);
      process.exit(1);
    }
    console.log("OK: " + page);
    process.exit(0);
  }

  // The protocol: JSON messages ending in a NUL byte, commands on fd 3,
  // answers and events on fd 4.
  let nextId = 1;
  const pending = new Map();
  const listeners = [];
  let buffered = "";
  browser.stdio[4].on("data", (chunk) => {
    buffered += chunk.toString("utf8");
    let end;
    while ((end = buffered.indexOf("\0")) >= 0) {
      const message = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      if (message.id && pending.has(message.id)) {
        const { ok, ko } = pending.get(message.id);
        pending.delete(message.id);
        if (message.error) ko(new Error(JSON.stringify(message.error)));
        else ok(message.result);
      } else if (message.method) {
        for (const l of listeners) l(message);
      }
    }
  });
  browser.on("exit", (code) => finish(`chromium ended early (status ${code})`));

  function send(method, params = {}, sessionId) {
    const id = nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    browser.stdio[3].write(JSON.stringify(message) + "\0");
    return new Promise((ok, ko) => pending.set(id, { ok, ko }));
  }

  function waitFor(predicate, what, ms = 30000) {
    return new Promise((ok, ko) => {
      const timer = setTimeout(() => ko(new Error("waited in vain for " + what)), ms);
      listeners.push((m) => {
        if (predicate(m)) { clearTimeout(timer); ok(m); }
      });
    });
  }

  return { browser, listeners, send, waitFor, fail, finish };
}
