// The home's greeting follows the time of day, with its edges where the day changes part.
import { describe, expect, it } from 'vitest';
import { greeting } from './homeRules';

describe('home greeting', () => {
  it.each([
    [0, 'Ada', 'Good evening, Ada'],
    [4, 'Ada', 'Good evening, Ada'],
    [5, 'Ada', 'Good morning, Ada'],
    [11, 'Ada', 'Good morning, Ada'],
    [12, 'Ada', 'Good afternoon, Ada'],
    [17, 'Ada', 'Good afternoon, Ada'],
    [18, 'Ada', 'Good evening, Ada'],
    [9, '', 'Good morning'],
  ])('at %i h for "%s": %s', (hour, name, expected) => {
    expect(greeting(hour, name)).toBe(expected);
  });
});
