// The loading bar, shown by the index page from its first paint: it follows
// the program's download, counted as it comes, and goes with the first
// frame. The page hands the program its download (`instantiate`), so that
// the bytes are counted on the way to the browser's compiler.
'use strict';

const MimlowLoading = (() => {
  // The program's size as built (the bytes the page counts are the
  // decoded ones, whatever the server compressed them with).
  const kProgramBytes = @MIMLOW_PROGRAM_BYTES@;
  const bar = document.getElementById('progress');
  const fill = document.getElementById('progress-fill');
  let finish;
  const finished = new Promise((resolve) => {
    finish = resolve;
  });

  function show(fraction) {
    const percent = Math.round(Math.min(1, fraction) * 100);
    fill.style.transform = `scaleX(${percent / 100})`;
    bar.setAttribute('aria-valuenow', String(percent));
  }

  // The response with its body counted as it comes, read at once
  // whenever the compiler takes it.
  function counted(response) {
    if (!response.body) return response;
    const reader = response.body.getReader();
    let received = 0;
    const body = new ReadableStream({
      async start(controller) {
        try {
          for (;;) {
            const { done, value } = await reader.read();
            if (done) break;
            received += value.byteLength;
            show(received / kProgramBytes);
            controller.enqueue(value);
          }
          controller.close();
        } catch (error) {
          controller.error(error);
        }
      },
      cancel: (reason) => reader.cancel(reason),
    });
    return new Response(body, { status: response.status, headers: { 'Content-Type': 'application/wasm' } });
  }

  let program = null;
  return {
    finished, // resolves at the first frame
    // Counts the program's download, which the index page has begun.
    start() {
      show(0);
      program = mimlowDownloads.then((downloads) => downloads.program).then((response) => {
        if (!response.ok) throw new Error(`mimlow.wasm: ${response.status} from the server`);
        return counted(response);
      });
    },
    // The program's instantiateWasm: compiles the download while it comes
    // where the browser can.
    instantiate(imports, receive, fail) {
      program
        .then((response) =>
          typeof WebAssembly.instantiateStreaming === 'function'
            ? WebAssembly.instantiateStreaming(response, imports)
            : response.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports)),
        )
        .then(({ instance, module }) => receive(instance, module), fail);
      return {};
    },
    frameShown() {
      show(1);
      bar.hidden = true;
      finish();
    },
    // The program will not run: nothing is loading.
    hide() {
      bar.hidden = true;
    },
  };
})();
