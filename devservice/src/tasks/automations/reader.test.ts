import { describe, expect, it } from 'vitest';
import { readRule, type ReaderNames } from './reader.js';

const names: ReaderNames = {
  stages: [{ id: 'st-todo', name: 'To do' }, { id: 'st-review', name: 'In review' }, { id: 'st-done', name: 'Done' }],
  labels: [{ id: 'lb-bug', name: 'bug' }, { id: 'lb-rel', name: 'release' }],
  people: [{ user_id: 'u-ben', name: 'Ben Okafor' }, { user_id: 'u-ada', name: 'Ada Lovell' }, { user_id: 'u-bea', name: 'Bea Okafor' }],
  me: 'u-ada',
};

describe('reading rules', () => {
  it.each([
    ['When a task is made, give it to Ben.', { when: { kind: 'created' }, then: [{ kind: 'assign', user_id: 'u-ben' }] }],
    ['when a task is done, move it to Done then tell me', { when: { kind: 'done' }, then: [{ kind: 'move_to', stage_id: 'st-done' }, { kind: 'notify', user_id: 'u-ada' }] }],
    ['When a task moves to in review, set the priority to high, then make it due in 2 days.', {
      when: { kind: 'moved_to', stage_id: 'st-review' },
      then: [{ kind: 'priority', value: 'high' }, { kind: 'due_in_days', days: 2 }],
    }],
    ['Whenever a task is given to Ada Lovell, make it due today', { when: { kind: 'assigned_to', user_id: 'u-ada' }, then: [{ kind: 'due_in_days', days: 0 }] }],
    ['When a task gets the label #bug, add the label release and make it urgent', {
      when: { kind: 'label_added', label_id: 'lb-bug' },
      then: [{ kind: 'add_label', label_id: 'lb-rel' }, { kind: 'priority', value: 'urgent' }],
    }],
    // The comment's own commas and "then" stay in the comment.
    ['When a task is done, comment "Shipped, then celebrated.", then take it off whoever has it.', {
      when: { kind: 'done' },
      then: [{ kind: 'comment', text: 'Shipped, then celebrated.' }, { kind: 'assign', user_id: null }],
    }],
    ['When a task is made, make it due in 2 weeks', { when: { kind: 'created' }, then: [{ kind: 'due_in_days', days: 14 }] }],
  ])('reads %s', (sentence, rule) => {
    expect(readRule(sentence, names)).toEqual({ ok: true, value: rule });
  });

  it.each([
    ['Move everything to Done.', /could not read "Move everything to Done\."/],
    ['When the moon is full, tell Ben.', /could not read "the moon is full"/],
    ['When a task is done, dance.', /could not read "dance"/],
    ['When a task moves to Shipping, tell Ben.', /could not read "Shipping".*To do, In review, Done/],
    // Two people are called Okafor: the reader does not pick one.
    ['When a task is done, tell Okafor.', /could not read "Okafor"/],
    ['When a task is done, give it to Zed', /could not read "Zed"/],
    ['When a task is done, comment "unfinished', /quotation marks/],
    ['When a task is done', /comma/],
    ['', /could not read/],
    ['When a task is done, set the priority to asap', /could not read "set the priority to asap"/],
  ])('says plainly it cannot read %s', (sentence, message) => {
    const read = readRule(sentence, names);
    expect(read.ok).toBe(false);
    if (!read.ok) {
      expect(read.failure).toMatchObject({ status: 400, code: 'bad_request' });
      expect(read.failure.message).toMatch(message);
      expect(read.failure.message).toMatch(/stand-in reader|A rule/);
    }
  });

  it('reads any text without throwing', () => {
    for (const sentence of ['\u0000\u0000', 'When , ,', 'When a task is done, '.repeat(500), 'متى ما, افعل', '😀'.repeat(1000), 'When a task is done, comment ""']) {
      expect(() => readRule(sentence, names)).not.toThrow();
    }
  });
});
