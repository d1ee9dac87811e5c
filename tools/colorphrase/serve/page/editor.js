// SPDX-License-Identifier: Apache-2.0
// The phrase editor: the text, the first word not understood underlined with the reason, the
// suggestions of explain as buttons that rewrite the text, completion from the vocabulary, and
// the rules read from the phrase.
import {explain} from './api.js';

// Offsets in explain's answer count UTF-8 bytes; the text area counts UTF-16 units.
function indexOfByte(text, byteOffset) {
  let bytes = 0;
  let i = 0;
  while (i < text.length && bytes < byteOffset) {
    const code = text.codePointAt(i);
    bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    i += code >= 0x10000 ? 2 : 1;
  }
  return i;
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

const quote = (text) => `“${text}”`;

export class PhraseEditor {
  constructor(elements, vocabulary, onChange) {
    this.el = elements;
    this.vocabulary = vocabulary;
    this.onChange = onChange;
    this.sequence = 0;
    this.timer = 0;
    this.controller = null;
    this.explanation = null;
    // Told of the sentences that make rules ({rule, text}), and asked to show where one acts.
    this.onRules = () => {};
    this.onShowRule = () => {};
    this.el.textarea.addEventListener('input', () => this.changed());
    this.el.textarea.addEventListener('scroll', () => this.syncScroll());
    // Completion follows the caret as well as the text.
    this.el.textarea.addEventListener('keyup', () => this.showCompletions());
    this.el.textarea.addEventListener('click', () => this.showCompletions());
  }

  get text() { return this.el.textarea.value; }

  set(text) {
    this.el.textarea.value = text;
    this.changed(true);
  }

  changed(immediately = false) {
    this.drawBackdrop(null);
    this.onChange(this.text);
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.requestExplanation(), immediately ? 0 : 90);
  }

  async requestExplanation() {
    const sequence = ++this.sequence;
    if (this.controller) this.controller.abort();
    this.controller = new AbortController();
    const text = this.text;
    try {
      const explanation = await explain(text, this.controller.signal);
      if (sequence !== this.sequence) return;  // a newer text is on its way
      this.explanation = explanation;
      this.show(text, explanation);
    } catch (error) {
      if (error.name === 'AbortError') return;
      this.el.problem.hidden = false;
      this.el.problem.textContent = `Could not explain the phrase: ${error.message}`;
    }
  }

  // Where reading stopped, as an index into the text, or null.
  stopIndex(text, explanation) {
    return explanation.stop_offset === null ? null : indexOfByte(text, explanation.stop_offset);
  }

  show(text, explanation) {
    const stop = this.stopIndex(text, explanation);
    this.drawBackdrop(stop === null ? null : this.wordAt(text, stop));
    this.showProblem(text, explanation, stop);
    this.showSuggestions(text, explanation);
    this.showRules(explanation);
    this.showCompletions();
    this.el.textarea.dataset.explained = text;
  }

  // The first word not understood: from the stop to the next blank, at least one character.
  wordAt(text, stop) {
    let end = stop;
    while (end < text.length && !/\s/.test(text[end])) end++;
    return {start: stop, end: Math.max(end, Math.min(stop + 1, text.length))};
  }

  drawBackdrop(mark) {
    const text = this.text;
    const backdrop = this.el.backdrop;
    backdrop.replaceChildren();
    if (mark && mark.end > mark.start) {
      backdrop.append(text.slice(0, mark.start));
      backdrop.append(element('mark', '', text.slice(mark.start, mark.end)));
      backdrop.append(text.slice(mark.end));
    } else {
      backdrop.append(text);
    }
    // A final newline in a text area still takes a line.
    backdrop.append('\n');
    this.syncScroll();
  }

  syncScroll() { this.el.backdrop.scrollTop = this.el.textarea.scrollTop; }

  showProblem(text, explanation, stop) {
    const lines = [];
    if (stop !== null) {
      const word = this.wordAt(text, stop);
      const found = text.slice(word.start, word.end).trim();
      const expected = explanation.expected.length
          ? ` (expected ${explanation.expected.map((c) => `a${/^[aeiou]/.test(c) ? 'n' : ''} ${c}`).join(' or ')})`
          : '';
      lines.push(found ? `Not understood: ${quote(found)}${expected}; reading stopped there.`
                       : `Something is missing here${expected}.`);
    }
    for (const sentence of explanation.sentences) {
      if (!sentence.rule && sentence.missing && sentence.text && stop === null)
        lines.push(`${quote(sentence.text)} makes no rule: it needs a${/^[aeiou]/.test(sentence.missing) ? 'n' : ''} ${sentence.missing}.`);
    }
    for (const s of explanation.suggestions)
      if (s.rewritten === text) lines.push(`Hint: ${s.reason}.`);
    // Why the assistant has no rewrite to offer.
    if (!explanation.ok && !explanation.rewrite && explanation.rewrite_reason)
      lines.push(`No rewrite: ${explanation.rewrite_reason}.`);
    this.el.problem.hidden = lines.length === 0;
    this.el.problem.replaceChildren(...lines.flatMap((line, i) => (i ? [element('br'), line] : [line])));
  }

  showSuggestions(text, explanation) {
    const buttons = [];
    // The phrase assistant's rewrite of the whole text, when it found one that no suggestion
    // below already makes.
    const suggested = explanation.suggestions.map((s) => s.rewritten);
    if (explanation.rewrite && explanation.rewrite !== text && !suggested.includes(explanation.rewrite)) {
      const button = element('button', 'suggestion rewrite');
      button.type = 'button';
      button.append(element('b', '', 'Rewrite'), ` · ${explanation.rewrite}`);
      button.title = (explanation.rewrite_changes || [])
          .map((c) => `${c.from ? quote(c.from) : '(nothing)'} → ${c.to ? quote(c.to) : '(left out)'}: ${c.reason}`)
          .join('\n');
      button.dataset.rewritten = explanation.rewrite;
      button.addEventListener('click', () => {
        this.set(explanation.rewrite);
        this.el.textarea.focus();
      });
      buttons.push(button);
    }
    for (const s of explanation.suggestions) {
      if (s.rewritten === text) continue;
      const button = element('button', 'suggestion');
      button.type = 'button';
      const replaced = s.replaced.trim();
      const replacement = s.replacement.trim();
      const what = replacement === '' ? `leave out ${quote(replaced)}`
                 : replaced === '' ? `add ${quote(replacement)}`
                 : `${quote(replaced)} → ${quote(replacement)}`;
      button.append(element('b', '', what), ` · ${s.reason}`);
      button.title = s.rewritten;
      button.dataset.rewritten = s.rewritten;
      button.addEventListener('click', () => {
        this.set(s.rewritten);
        this.el.textarea.focus();
      });
      buttons.push(button);
    }
    this.el.suggestions.replaceChildren(...buttons);
  }

  showRules(explanation) {
    const ruled = [];
    const items = explanation.sentences.filter((s) => s.text !== '').map((s) => {
      const li = element('li');
      if (s.rule) {
        const rule = ruled.length;
        ruled.push({rule, text: s.text});
        const where = element('button', 'small where', 'Where it acts');
        where.type = 'button';
        where.dataset.rule = String(rule);
        where.setAttribute('aria-label', `Where it acts: “${s.text}”`);
        where.addEventListener('click', () => this.onShowRule(rule));
        li.append(where, ' ');
      }
      li.append(element('span', 'sentence', s.text), element('br'));
      const words = [];
      words.push(`qualifier ${s.qualifier}${s.qualifier_given ? '' : ' (default)'}`);
      if (s.color_class) words.push(`class ${s.color_class}`);
      if (s.amount) words.push(`amount ${s.amount}`);
      if (s.effect) words.push(`effect ${s.effect}`);
      li.append(element('span', 'words', words.join(' · ')));
      if (s.rule) {
        // Single-precision strengths print with nine digits; four tell them apart.
        li.append(' ', element('span', 'strength', `strength ${Number(s.strength.toPrecision(4))}`));
      } else if (s.missing) {
        li.append(' ', element('span', 'norule', `no rule: needs a${/^[aeiou]/.test(s.missing) ? 'n' : ''} ${s.missing}`));
      }
      return li;
    });
    this.el.rules.replaceChildren(...items);
    this.onRules(ruled);
    const count = explanation.rule_count;
    this.el.summary.textContent = `${count} rule${count === 1 ? '' : 's'}; ` +
        (explanation.ok ? 'all understood' : explanation.fully_read ? 'not every sentence makes a rule'
                                                                    : 'reading stopped early');
  }

  // Phrases of the categories that may come next, for the word being typed at the caret. After
  // a finished sentence, a few colour classes start the next one.
  showCompletions() {
    const explanation = this.explanation;
    const text = this.text;
    if (!explanation || explanation.text !== text) return;
    const caret = this.el.textarea.selectionEnd;
    let position = this.stopIndex(text, explanation);
    let categories = explanation.expected;
    const startsSentence = categories.length === 0;
    if (position === null) position = text.length;
    if (startsSentence) categories = ['colour class'];
    const buttons = [];
    if (caret >= position && !/[.:]/.test(text.slice(position, caret))) {
      const fragment = text.slice(position, caret).trimStart();
      const limit = startsSentence ? 8 : 12;
      for (const category of categories) {
        const matches = (this.vocabulary[category] || [])
            .map((entry) => entry.phrase)
            .filter((phrase) => phrase !== '' && phrase.startsWith(fragment) && phrase !== fragment);
        for (const phrase of [...new Set(matches)]) {
          if (buttons.length >= limit) break;
          const insert = (startsSentence ? 'Make ' : '') + phrase + (category === 'effect' ? '.' : '');
          const button = element('button', '', insert);
          button.type = 'button';
          button.title = category;
          button.addEventListener('click', () => this.complete(position, caret, insert));
          buttons.push(button);
        }
      }
      if (buttons.length) {
        const label = startsSentence ? 'Add a sentence:' : `Next, ${categories.join(' or ')}:`;
        buttons.unshift(element('span', 'chip-label', label));
      }
    }
    this.el.completions.replaceChildren(...buttons);
  }

  complete(position, caret, insert) {
    const text = this.text;
    const before = text.slice(0, position);
    const gap = before === '' || /\s$/.test(before) ? '' : ' ';
    const after = text.slice(caret).replace(/^\S*/, '');
    const added = gap + insert + (after.startsWith(' ') ? '' : ' ');
    this.el.textarea.value = before + added + after;
    const at = before.length + added.length;
    this.el.textarea.setSelectionRange(at, at);
    this.el.textarea.focus();
    this.changed(true);
  }
}
