// Inputs for the report pages of the browser tests, made here so that the
// tests need no data from outside the repository.
//   node make_inputs.mjs forcing ROWS STEP_HOURS OUT.csv
//     'date,rainfall,PE': storms arriving at random (a fixed seed), PE
//     following the seasons and, below a daily step, the hours of the day;
//   node make_inputs.mjs observed FORCING.csv FLOW.csv OUT.csv
//     'date,rainfall,PE,observed': the flow column of an 'orvalis gr4j' run
//     of FORCING, with a multiplicative error and a gap every 997 rows;
//   node make_inputs.mjs joined FORCING.csv FLOW.csv OUT.csv
//     the run's output joined with rainfall, pe and observed columns, as
//     'orvalis report --from-run' reads it.
import { readFileSync, writeFileSync } from "node:fs";

let seed = 20240601;
function random() {
  // A linear congruential generator (Numerical Recipes' constants).
  seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
  return seed / 4294967296;
}

function code(date) {
  const p = (v, n = 2) => String(v).padStart(n, "0");
  return `${p(date.getUTCFullYear(), 4)}${p(date.getUTCMonth() + 1)}${p(date.getUTCDate())}${p(date.getUTCHours())}${p(date.getUTCMinutes())}`;
}

function forcing(rows, stepHours) {
  const lines = ["date,rainfall,PE"];
  const start = Date.UTC(1990, 0, 1);
  const perDay = 24 / stepHours;
  let storm = 0;
  for (let i = 0; i < rows; i++) {
    const date = new Date(start + i * stepHours * 3600e3);
    const day = (date - Date.UTC(date.getUTCFullYear(), 0, 1)) / 86400e3;
    if (storm <= 0 && random() < 0.25 / perDay) storm = Math.ceil((1 + random() * 2) * perDay / 2);
    let rain = 0;
    if (storm > 0) {
      rain = (-Math.log(1 - random()) * 9) / perDay;
      storm--;
    }
    const season = Math.max(0, 2.2 - 2.0 * Math.cos((2 * Math.PI * (day - 15)) / 365.25));
    const hour = date.getUTCHours() + date.getUTCMinutes() / 60;
    const diurnal = stepHours >= 24 ? 1 : Math.max(0, Math.sin((Math.PI * (hour - 6)) / 12)) * Math.PI;
    const pe = (season * diurnal) / perDay;
    const when = stepHours >= 24 ? code(date).replace(/^(\d{4})(\d{2})(\d{2}).*/, "$1-$2-$3") : code(date);
    lines.push(`${when},${+rain.toFixed(3)},${+pe.toFixed(4)}`);
  }
  return lines.join("\n") + "\n";
}

function rows(file) {
  return readFileSync(file, "utf8").trim().split("\n").map((l) => l.split(","));
}

function observedFlow(flow, i) {
  if (i % 997 === 500) return "NA";
  return +(flow * Math.exp(0.15 * (random() - 0.5))).toFixed(5);
}

const [what, ...args] = process.argv.slice(2);
if (what === "forcing") {
  writeFileSync(args[2], forcing(Number(args[0]), Number(args[1])));
} else if (what === "observed" || what === "joined") {
  const f = rows(args[0]);
  const q = rows(args[1]);
  const flowColumn = q[0].indexOf("flow");
  const out = [];
  if (what === "observed") out.push("date,rainfall,PE,observed");
  else out.push(q[0].join(",") + ",rainfall,pe,observed");
  for (let i = 1; i < f.length; i++) {
    const obs = observedFlow(Number(q[i][flowColumn]), i);
    if (what === "observed") out.push(`${f[i][0]},${f[i][1]},${f[i][2]},${obs}`);
    else out.push(`${q[i].join(",")},${f[i][1]},${f[i][2]},${obs}`);
  }
  writeFileSync(args[2], out.join("\n") + "\n");
} else {
  console.error("usage: node make_inputs.mjs forcing|observed|joined ...");
  process.exit(2);
}
