/**
 * Turns every framework and unexpected error into the API's error shape, so no request ever
 * ends in an unhandled exception or an answer without a code and a sentence.
 */
import type { FastifyError, FastifyInstance, FastifyReply, FastifyRequest } from 'fastify';
import { sendFailure, type Failure } from './failure.js';

interface ValidationIssue {
  keyword: string;
  instancePath: string;
  message?: string;
  params: Record<string, unknown>;
}

function fieldName(issue: ValidationIssue): string {
  return issue.instancePath.replace(/^\//, '').replace(/\//g, '.');
}

export function validationSentence(issues: readonly ValidationIssue[], context: string | undefined): string {
  const issue = issues[0];
  const where = context === 'querystring' ? 'query parameter' : 'field';
  if (!issue) return 'The request is not valid.';
  const field = fieldName(issue);
  if (issue.keyword === 'required') return `The ${where} "${String(issue.params.missingProperty)}" is required.`;
  if (issue.keyword === 'additionalProperties') return `The ${where} "${String(issue.params.additionalProperty)}" is not known.`;
  if (issue.keyword === 'minProperties') return 'The request body names nothing to change.';
  if (!field) return context === 'body' ? 'The request body must be a JSON object.' : 'The request is not valid.';
  return `The ${where} "${field}" ${issue.message ?? 'is not valid'}.`;
}

function failureOf(error: FastifyError): Failure | null {
  if (error.validation) {
    return { status: 400, code: 'bad_request', message: validationSentence(error.validation as ValidationIssue[], error.validationContext) };
  }
  switch (error.code) {
    case 'FST_ERR_CTP_BODY_TOO_LARGE':
      return { status: 413, code: 'bad_request', message: 'The request body is too large.' };
    case 'FST_ERR_CTP_INVALID_MEDIA_TYPE':
      return { status: 415, code: 'bad_request', message: 'The request body must be JSON (Content-Type: application/json).' };
    case 'FST_ERR_CTP_INVALID_JSON_BODY':
      return { status: 400, code: 'bad_request', message: 'The request body is not valid JSON.' };
    default:
      break;
  }
  if (error instanceof SyntaxError) return { status: 400, code: 'bad_request', message: 'The request body is not valid JSON.' };
  if (typeof error.statusCode === 'number' && error.statusCode >= 400 && error.statusCode < 500) {
    return { status: error.statusCode, code: 'bad_request', message: 'The request could not be understood.' };
  }
  return null;
}

export function installErrorHandling(app: FastifyInstance): void {
  app.setErrorHandler((error: FastifyError, request: FastifyRequest, reply: FastifyReply) => {
    const failure = failureOf(error);
    if (failure) return sendFailure(request, reply, failure);
    request.log.error({ err: error }, 'request failed');
    return sendFailure(request, reply, { status: 500, code: 'internal', message: 'Something went wrong on our side. Try again in a moment.' });
  });
}
