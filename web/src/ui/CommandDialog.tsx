/**
 * A search-and-pick dialog: a field on top and a list of options under it, driven from the
 * keyboard (arrows move, Enter picks, Escape closes). The caller decides which options show and
 * in which order; the list only keeps one of them selected. On an accessible primitive: the
 * field is a combobox that owns a listbox of options, focus stays inside while it is open.
 */
import * as RadixDialog from '@radix-ui/react-dialog';
import { Command } from 'cmdk';
import { Search } from 'lucide-react';
import type { ReactNode } from 'react';
import './command.css';

export interface CommandDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  /** Names the dialog and its list for assistive technology. */
  title: string;
  placeholder: string;
  query: string;
  onQueryChange(query: string): void;
  /** The value of the option that Enter would pick. */
  selected: string;
  onSelectedChange(value: string): void;
  children: ReactNode;
  /** A line under the list (key hints). */
  footer?: ReactNode;
}

export function CommandDialog({ open, onOpenChange, title, placeholder, query, onQueryChange, selected, onSelectedChange, children, footer }: CommandDialogProps) {
  return (
    <RadixDialog.Root open={open} onOpenChange={onOpenChange}>
      <RadixDialog.Portal>
        <RadixDialog.Overlay className="ui-dialog-overlay ui-command-overlay" />
        <RadixDialog.Content className="ui-command" aria-describedby={undefined}>
          <RadixDialog.Title className="visually-hidden">{title}</RadixDialog.Title>
          <Command label={title} shouldFilter={false} loop value={selected} onValueChange={onSelectedChange}>
            <div className="ui-command-field">
              <Search size={18} aria-hidden="true" />
              <Command.Input value={query} onValueChange={onQueryChange} placeholder={placeholder} aria-label={title} />
            </div>
            <Command.List className="ui-command-list" label={title}>
              {children}
            </Command.List>
            {footer && <div className="ui-command-footer">{footer}</div>}
          </Command>
        </RadixDialog.Content>
      </RadixDialog.Portal>
    </RadixDialog.Root>
  );
}

export function CommandGroup({ heading, children }: { heading: string; children: ReactNode }) {
  return (
    <Command.Group heading={heading} className="ui-command-group">
      {children}
    </Command.Group>
  );
}

/** One option; `value` must be unique in the list. */
export function CommandItem({ value, onSelect, children }: { value: string; onSelect(): void; children: ReactNode }) {
  return (
    <Command.Item value={value} onSelect={onSelect} className="ui-command-item">
      {children}
    </Command.Item>
  );
}

/** What the list says when no option shows. */
export function CommandEmpty({ children }: { children: ReactNode }) {
  return <Command.Empty className="ui-command-empty">{children}</Command.Empty>;
}
