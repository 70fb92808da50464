// The microphone sign beside the screen: whether the cow can hear you now,
// and how loud it hears you.
'use strict';

// The program takes a sample this far from silence, of full scale, as loud.
const kLoudLevel = 48 / 128;

// What the sign shows: "off" while the cow cannot hear (before the start,
// the page hidden, the microphone refused or lost or not live yet);
// "talking" while the speaker sounds, or while the program has closed the
// microphone to answer; "hearing" while the microphone brings sound the
// program takes as loud; "listening" otherwise.
function listeningState({ started, visible, refused, microphoneLive, microphoneOpen, speakerOpen }, level) {
  if (!started || !visible || refused || !microphoneLive) return 'off';
  if (speakerOpen || !microphoneOpen) return 'talking';
  return level >= kLoudLevel ? 'hearing' : 'listening';
}

class ListeningSign {
  // `labels` names each state for screen readers and as the sign's tooltip.
  constructor(element, labels) {
    this.element = element;
    this.labels = labels;
    this.facts = { started: false };
    this.level = 0;
    this.render();
  }

  show(facts) {
    this.facts = facts;
    this.render();
  }

  // The microphone's level from now on, through a worklet of its own on its
  // sound: the sign is no part of the start, and waits for nothing.
  async hear(context, source) {
    this.level = 0;
    this.render();
    try {
      await context.audioWorklet.addModule('level-worklet.js');
      const meter = new AudioWorkletNode(context, 'mimlow-level', { numberOfInputs: 1, numberOfOutputs: 0 });
      meter.port.onmessage = ({ data }) => {
        this.level = data / 16;
        this.render();
      };
      source.connect(meter);
    } catch (error) {
      console.warn(`the microphone sign shows no level: ${error.message || error}`);
    }
  }

  render() {
    const state = listeningState(this.facts, this.level);
    const level = state === 'listening' || state === 'hearing' ? this.level : 0;
    if (state === this.element.dataset.state && String(level) === this.element.dataset.level) return;
    this.element.dataset.state = state;
    this.element.dataset.level = String(level);
    this.element.style.setProperty('--level', level);
    this.element.setAttribute('aria-label', this.labels[state]);
    this.element.title = this.labels[state];
  }
}
