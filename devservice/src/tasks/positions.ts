/**
 * Where a task lands in a stage. Positions are numbers, so a task dropped between two others
 * takes the mean of theirs and nothing else moves; clients compute the same place on their own
 * and the service's answer settles it.
 */
export interface Placed {
  id: string;
  position: number;
}

/**
 * The position of a task dropped before `beforeId` among the other tasks of the stage (in any
 * order). Before the first: one less than it; before a later one: the mean of it and the one
 * ahead; otherwise (no such task in the stage) after the last, or 1 in an empty stage.
 */
export function positionBefore(others: readonly Placed[], beforeId: string | null): number {
  const sorted = [...others].sort((a, b) => a.position - b.position);
  const index = beforeId === null ? -1 : sorted.findIndex((t) => t.id === beforeId);
  if (index === 0) return sorted[0]!.position - 1;
  if (index > 0) return (sorted[index]!.position + sorted[index - 1]!.position) / 2;
  const last = sorted[sorted.length - 1];
  return last ? last.position + 1 : 1;
}
